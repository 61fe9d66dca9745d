#include "studio/FramePage.h"

#include <algorithm>

#include "authoring/Inputs.h"
#include "common/Error.h"
#include "frames/frameManagerUnit.h"
#include "framework/Forms.h"
#include "framework/Win.h"
#include "graphics/Bmp.h"
#include "graphics/Canvas.h"
#include "studio/FileDialogs.h"

namespace kv::studio {
namespace {

enum : int { IdUseFrame = 500, IdTileLabel, IdTile, IdChooseTile, IdClearTile, IdFrameNote, IdSample };

constexpr uint32_t kBlack = 0xFF000000u;
constexpr uint32_t kShowGrey = 0xFF8C8C8Cu;

}  // namespace

void FramePage::CreateControls() {
    use_ = Button(L"Paint a picture &frame around the show", IdUseFrame, BS_AUTOCHECKBOX);
    tileLabel_ = Label(L"Tile:", IdTileLabel);
    tile_ = Make(L"EDIT", L"", WS_TABSTOP | ES_READONLY | ES_AUTOHSCROLL, IdTile, WS_EX_CLIENTEDGE);
    choose_ = Button(L"&Choose tile\u2026", IdChooseTile);
    clear_ = Button(L"C&lear", IdClearTile);
    note_ = Make(L"STATIC", L"", SS_LEFT | SS_NOPREFIX, IdFrameNote);
    sample_ = Make(L"STATIC", L"", SS_OWNERDRAW, IdSample);
    UpdateControls();
    RenderSample();
}

void FramePage::Arrange(int width, int height) {
    if (!use_) return;
    const int m = S(10), gap = S(6), lh = S(20), eh = S(24), labelW = S(30), chooseW = S(96), clearW = S(60);
    int y = m;
    MoveWindow(use_, m, y, width - 2 * m, lh, TRUE);
    y += lh + S(8);
    MoveWindow(tileLabel_, m, y, labelW, eh, TRUE);
    const int editW = std::max(width - 2 * m - labelW - chooseW - clearW - 2 * gap, S(40));
    MoveWindow(tile_, m + labelW, y, editW, eh, TRUE);
    MoveWindow(choose_, m + labelW + editW + gap, y, chooseW, eh, TRUE);
    MoveWindow(clear_, width - m - clearW, y, clearW, eh, TRUE);
    y += eh + S(6);
    const int noteH = S(30);
    MoveWindow(note_, m, y, width - 2 * m, noteH, TRUE);
    y += noteH + S(4);
    MoveWindow(sample_, m, y, width - 2 * m, std::max(height - m - y, S(40)), TRUE);
}

std::optional<Bitmap> FramePage::ReadTile(const std::filesystem::path& file, std::wstring& note) {
    try {
        // The tile as the build stores it, so that what the sample shows is what it gets.
        return ReadBmp(authoring::PrepareFrameTile(file));
    } catch (const std::exception& e) {
        note = ShortMessage(e, file);
        return std::nullopt;
    }
}

void FramePage::ChooseTile() {
    auto file = AskOpenFile(GetAncestor(Handle(), GA_ROOT), L"Frame tiles (*.bmp)\0*.bmp\0All files\0*.*\0");
    if (!file) return;
    std::wstring why;
    std::optional<Bitmap> tile = ReadTile(*file, why);
    if (!tile) {
        // The tile chosen before stays.
        SetWindowTextW(note_, (L"This tile cannot be used: " + why + L".").c_str());
        return;
    }
    tileFile_ = *file;
    tileImage_ = std::move(*tile);
    tileProblem_.clear();
    SendMessageW(use_, BM_SETCHECK, BST_CHECKED, 0);
    UpdateControls();
    RenderSample();
    Changed();
}

void FramePage::ClearTile() {
    tileFile_.reset();
    tileImage_ = Bitmap();
    tileProblem_.clear();
    SendMessageW(use_, BM_SETCHECK, BST_UNCHECKED, 0);
    UpdateControls();
    RenderSample();
    Changed();
}

void FramePage::UpdateControls() {
    if (!use_) return;
    // Disabling the control under the keyboard focus leaves no focus at all: it goes to
    // Choose tile instead.
    HWND focus = GetFocus();
    SetWindowTextW(tile_, tileFile_ ? tileFile_->filename().wstring().c_str() : L"(no tile chosen)");
    EnableWindow(use_, !busy_ && tileFile_.has_value());
    EnableWindow(choose_, !busy_);
    EnableWindow(clear_, !busy_ && tileFile_.has_value());
    if (!busy_ && focus && !IsWindowEnabled(focus) && GetParent(focus) == Handle()) ::SetFocus(choose_);
}

void FramePage::RenderSample() {
    if (!sample_) return;
    const int sw = std::max(GetSystemMetrics(SM_CXSCREEN), 1), sh = std::max(GetSystemMetrics(SM_CYSCREEN), 1);
    int dw = sw, dh = sh;
    if (!design_.Screen && design_.Width >= 1 && design_.Height >= 1 && design_.Width <= sw && design_.Height <= sh)
        dw = design_.Width, dh = design_.Height;
    const bool framed = tileFile_ && SendMessageW(use_, BM_GETCHECK, 0, 0) == BST_CHECKED;

    std::wstring note;
    Rect area{(sw - dw) / 2, (sh - dh) / 2, (sw - dw) / 2 + dw, (sh - dh) / 2 + dh};
    screen_.SetSize(sw, sh);
    screen_.Canvas().FillRect(Rect{0, 0, sw, sh}, kBlack);
    if (framed && tileImage_.Width() > 0) {
        try {
            TFrameManager painter{Bitmap(tileImage_)};
            painter.DrawFrame(sw, sh, dw, dh, screen_);
            area = ComputeFrameLayout(sw, sh, dw, dh, tileImage_.Width(), tileImage_.Height()).ShowArea();
            note = L"The frame as it is painted on this screen (" + std::to_wstring(sw) + L"x" + std::to_wstring(sh) +
                   L"), the show inside it.";
            if (area.IsEmpty()) note = L"This tile is too large for the screen: the frame leaves no room for the show.";
        } catch (const std::exception& e) {
            note = Widen(e.what()) + L".";
        }
    } else if (tileFile_ && tileImage_.Width() == 0) {
        // A tile from a project that cannot be read: the build will name it too.
        note = L"This tile cannot be used: " + tileProblem_ + L".";
    } else {
        note = tileFile_ ? L"The show is shown without a frame." : L"Choose a square tile: its top row is the frame's outer edge.";
    }
    if (!area.IsEmpty()) screen_.Canvas().FillRect(area, kShowGrey);
    SetWindowTextW(note_, note.c_str());
    InvalidateRect(sample_, nullptr, FALSE);
}

void FramePage::DrawSample(const DRAWITEMSTRUCT& item) const {
    HDC dc = item.hDC;
    const RECT box = item.rcItem;
    FillRect(dc, &box, GetSysColorBrush(COLOR_BTNFACE));
    if (screen_.Width() < 1 || screen_.Height() < 1) return;
    // The screen's proportions, fitted into the box and centred.
    const int bw = box.right - box.left, bh = box.bottom - box.top;
    int w = bw, h = MulDiv(bw, screen_.Height(), screen_.Width());
    if (h > bh) h = bh, w = MulDiv(bh, screen_.Width(), screen_.Height());
    if (w < 3 || h < 3) return;
    const int x = box.left + (bw - w) / 2, y = box.top + (bh - h) / 2;
    StretchBitmap(dc, x + 1, y + 1, w - 2, h - 2, screen_);
    // The screen's edge.
    HBRUSH edge = GetSysColorBrush(COLOR_3DDKSHADOW);
    const RECT outline{x, y, x + w, y + h};
    FrameRect(dc, &outline, edge);
}

bool FramePage::Command(int id, int code, HWND) {
    if (code != BN_CLICKED) return false;
    switch (id) {
        case IdChooseTile: ChooseTile(); return true;
        case IdClearTile: ClearTile(); return true;
        case IdUseFrame:
            RenderSample();
            Changed();
            return true;
        default: return false;
    }
}

bool FramePage::PageMessage(UINT msg, WPARAM, LPARAM lParam, LRESULT& result) {
    if (msg != WM_DRAWITEM) return false;
    const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
    if (item->hwndItem != sample_) return false;
    DrawSample(*item);
    result = TRUE;
    return true;
}

void FramePage::SetDesign(const authoring::DesignSize& design) {
    if (design == design_) return;
    design_ = design;
    RenderSample();
}

void FramePage::Load(const authoring::Project& p) {
    tileFile_ = p.FrameTile;
    tileImage_ = Bitmap();
    tileProblem_.clear();
    if (tileFile_)
        if (auto tile = ReadTile(*tileFile_, tileProblem_)) tileImage_ = std::move(*tile);
    design_ = p.Design;
    SendMessageW(use_, BM_SETCHECK, p.UseFrame && tileFile_ ? BST_CHECKED : BST_UNCHECKED, 0);
    UpdateControls();
    RenderSample();  // a tile that cannot be read stays in the project (the build names it); the note says why
}

void FramePage::Store(authoring::Project& p) const {
    p.FrameTile = tileFile_;
    p.UseFrame = tileFile_ && SendMessageW(use_, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void FramePage::SetBusy(bool busy) {
    busy_ = busy;
    UpdateControls();
}

}  // namespace kv::studio
