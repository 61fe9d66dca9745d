#include "studio/FramePage.h"

#include "studio/FileDialogs.h"

namespace kv::studio {
namespace {

enum : int { IdUseFrame = 500, IdTile, IdChooseTile };

}  // namespace

void FramePage::CreateControls() {
    use_ = Button(L"Paint a picture &frame around the show", IdUseFrame, BS_AUTOCHECKBOX);
    tile_ = Make(L"EDIT", L"", WS_TABSTOP | ES_READONLY | ES_AUTOHSCROLL, IdTile, WS_EX_CLIENTEDGE);
    choose_ = Button(L"&Tile\u2026", IdChooseTile);
    Update();
}

void FramePage::Arrange(int width, int) {
    if (!use_) return;
    const int m = S(10), lh = S(20), bw = S(76);
    MoveWindow(use_, m, m, width - 2 * m, lh, TRUE);
    MoveWindow(tile_, m, m + lh + S(8), width - 3 * m - bw, S(24), TRUE);
    MoveWindow(choose_, width - m - bw, m + lh + S(8), bw, S(24), TRUE);
}

bool FramePage::Command(int id, int code, HWND) {
    if (id == IdChooseTile) {
        if (auto file = AskOpenFile(GetAncestor(Handle(), GA_ROOT), L"Frame tiles (*.bmp)\0*.bmp\0All files\0*.*\0")) {
            tileFile_ = *file;
            SendMessageW(use_, BM_SETCHECK, BST_CHECKED, 0);
            Update();
        }
        return true;
    }
    if (id == IdUseFrame) {
        Update();
        return true;
    }
    return false;
}

void FramePage::Update() {
    SetWindowTextW(tile_, tileFile_ ? tileFile_->filename().wstring().c_str() : L"(no tile chosen)");
    EnableWindow(use_, tileFile_.has_value());
}

void FramePage::Load(const authoring::Project& p) {
    tileFile_ = p.FrameTile;
    SendMessageW(use_, BM_SETCHECK, p.UseFrame ? BST_CHECKED : BST_UNCHECKED, 0);
    Update();
}

void FramePage::Store(authoring::Project& p) const {
    p.FrameTile = tileFile_;
    p.UseFrame = tileFile_ && SendMessageW(use_, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void FramePage::SetBusy(bool busy) {
    EnableWindow(use_, !busy && tileFile_.has_value());
    EnableWindow(choose_, !busy);
}

}  // namespace kv::studio
