// The studio: one window in which a user puts pictures in order, picks the show's
// settings and builds the screensaver file, without a command line.
#include <windows.h>

#include <commctrl.h>
#include <commdlg.h>
#include <shellapi.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "authoring/Build.h"
#include "authoring/Project.h"
#include "authoring/ProjectFile.h"
#include "common/Args.h"
#include "common/Files.h"
#include "framework/Application.h"
#include "framework/Dialogs.h"
#include "framework/Forms.h"
#include "framework/PlayerControl.h"
#include "package/StyleList.h"
#include "graphics/ImageFile.h"
#include "graphics/Orientation.h"
#include "graphics/Resample.h"
#include "studio/Resources.h"

namespace kv {
namespace {

namespace fs = std::filesystem;
using authoring::Project;

// Messages the worker threads post to the window.
constexpr UINT WM_THUMBNAIL = WM_APP + 1;    // lParam: a Thumbnail* the window takes over
constexpr UINT WM_BUILD_STEP = WM_APP + 2;   // wParam: pictures done, lParam: their total
constexpr UINT WM_BUILD_DONE = WM_APP + 3;   // the build's outcome is in buildOutcome_
constexpr UINT WM_DESIGN_CHANGED = WM_APP + 4;  // the design box's text may have changed

// The controls' ids; the commands of the keyboard and the menu-less buttons share them.
enum : int {
    IdList = 100,
    IdAdd,
    IdUp,
    IdDown,
    IdRemove,
    IdInterval,
    IdIntervalSpin,
    IdQuit,
    IdDesign,
    IdAllEffects,
    IdNoEffects,
    IdBuild,
    IdCancel,
    IdOpen,
    IdSave,
    IdProgress,
    IdStatus,
    IdLabel,
};

constexpr int kThumbWidth = 160;
constexpr int kThumbHeight = 120;

constexpr int kPreviewSide = 220;  // the preview pane's longer side at 96 dots per inch (the side column's width)

struct Thumbnail {
    uint32_t Key = 0;
    uint32_t Generation = 0;  // the design size it was made for (a newer one makes it stale)
    Bitmap Picture;  // kThumbWidth x kThumbHeight
    Bitmap Screen;   // the picture on a screen of the design's proportions, for the preview
};

// The picture as the show shows it on a screen of the design's proportions, that screen
// fitted into boxWidth x boxHeight: upright, fitted, black where the picture does not reach.
Bitmap MakeScreen(const Bytes& data, int designWidth, int designHeight, int boxWidth, int boxHeight) {
    const auto [screenW, screenH] = FitWithin(designWidth, designHeight, boxWidth, boxHeight);
    Bitmap screen(screenW, screenH);
    Bitmap picture = DecodeImageAtLeast(data, screenW, screenH);
    if (SniffImageFormat(data) == ImageFormat::Jpeg) {
        const int orientation = ReadJpegOrientation(data);
        if (orientation != 1) picture = ApplyOrientation(picture, orientation);
    }
    const auto [w, h] = FitWithin(picture.Width(), picture.Height(), screenW, screenH);
    const Bitmap fitted = ScaleBitmap(picture, w, h);
    const int x0 = (screenW - w) / 2, y0 = (screenH - h) / 2;
    for (int y = 0; y < h; ++y)
        std::copy_n(fitted.ScanLine(y), static_cast<size_t>(w) * 4, screen.ScanLine(y0 + y) + x0 * 4);
    for (int y = 0; y < screenH; ++y)
        for (int x = 0; x < screenW; ++x) screen.ScanLine(y)[x * 4 + 3] = 0xFF;
    return screen;
}

// The thumbnail: the screen shrunk into the middle of a white tile.
Bitmap MakeThumbnail(const Bitmap& large) {
    Bitmap thumb(kThumbWidth, kThumbHeight);
    std::fill_n(thumb.Bits(), thumb.SizeBytes(), uint8_t{0xFF});
    const auto [w, h] = FitWithin(large.Width(), large.Height(), kThumbWidth, kThumbHeight);
    const Bitmap screen = ScaleBitmap(large, w, h);
    const int x0 = (kThumbWidth - screen.Width()) / 2, y0 = (kThumbHeight - screen.Height()) / 2;
    for (int y = 0; y < screen.Height(); ++y)
        std::copy_n(screen.ScanLine(y), screen.Stride(), thumb.ScanLine(y0 + y) + x0 * 4);
    return thumb;
}

// Makes thumbnails on threads of its own (one a core, a few at most) and posts each to the
// window as it is done.
class ThumbnailMaker {
public:
    ThumbnailMaker(HWND window, int previewSide) : window_(window), previewSide_(previewSide) {
        const unsigned count = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
        for (unsigned i = 0; i < count; ++i) threads_.emplace_back([this] { Run(); });
    }
    ~ThumbnailMaker() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        for (auto& t : threads_) t.join();
    }
    void Request(uint32_t key, uint32_t generation, fs::path file, int designWidth, int designHeight) {
        {
            std::lock_guard lock(mutex_);
            queue_.push_back({key, generation, std::move(file), designWidth, designHeight});
        }
        wake_.notify_one();
    }

private:
    struct Job {
        uint32_t Key;
        uint32_t Generation;
        fs::path File;
        int DesignWidth, DesignHeight;
    };
    void Run() {
        for (;;) {
            Job job;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
                if (stop_) return;
                job = std::move(queue_.front());
                queue_.pop_front();
            }
            auto thumb = std::make_unique<Thumbnail>();
            thumb->Key = job.Key;
            thumb->Generation = job.Generation;
            try {
                const Bytes data = ReadFileBytes(job.File);
                // One decode for both: the preview's screen, and the thumbnail from it.
                thumb->Screen = MakeScreen(data, job.DesignWidth, job.DesignHeight, std::max(previewSide_, kThumbWidth),
                                           std::max(previewSide_, kThumbWidth));
                thumb->Picture = MakeThumbnail(thumb->Screen);
            } catch (...) {
                thumb->Picture = Bitmap();  // the item keeps its placeholder; the build names the file
            }
            if (PostMessageW(window_, WM_THUMBNAIL, 0, reinterpret_cast<LPARAM>(thumb.get()))) thumb.release();
        }
    }
    HWND window_;
    const int previewSide_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> queue_;
    bool stop_ = false;
    std::vector<std::thread> threads_;
};


class StudioForm : public TForm {
public:
    explicit StudioForm(std::vector<std::string> startInputs) : startInputs_(std::move(startInputs)) {
        Caption = "Kestrelview Studio";
        Width = 980;
        Height = 660;
        Position = TPosition::poScreenCenter;
        DialogKeys = true;
        KeyPreview = true;
        Icon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kStudioIcon));
        OnCreate = [this] { CreateControls(); };
        OnWindowMessage = [this](UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
            return Message(msg, wParam, lParam, result);
        };
        OnKeyDown = [this](WORD& key) { KeyDown(key); };
        OnClose = [this](TCloseAction& action) {
            if (building_) {
                cancel_ = true;
                closeAfterBuild_ = true;
                action = TCloseAction::caNone;
                return;
            }
            thumbs_.reset();
            preview_.reset();  // its transition ends while its window is still there
        };
    }
    ~StudioForm() override {
        cancel_ = true;
        if (builder_.joinable()) builder_.join();
        thumbs_.reset();
        if (images_) ImageList_Destroy(images_);
    }

private:
    struct Item {
        uint32_t Key;
        fs::path File;
    };

    int S(int v) const { return MulDiv(v, dpi_, 96); }

    HWND Make(const wchar_t* cls, const wchar_t* text, DWORD style, int id, DWORD exStyle = 0) {
        HWND h = CreateWindowExW(exStyle, cls, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 10, 10, Handle(),
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
        SendMessageW(h, WM_SETFONT, reinterpret_cast<WPARAM>(font_), TRUE);
        return h;
    }
    HWND Label(const wchar_t* text) { return Make(L"STATIC", text, SS_LEFT | SS_CENTERIMAGE, IdLabel); }
    HWND Button(const wchar_t* text, int id, DWORD style = BS_PUSHBUTTON) {
        return Make(L"BUTTON", text, WS_TABSTOP | style, id);
    }

    void CreateControls() {
        HDC dc = GetDC(Handle());
        dpi_ = GetDeviceCaps(dc, LOGPIXELSY);
        ReleaseDC(Handle(), dc);
        NONCLIENTMETRICSW metrics{};
        metrics.cbSize = sizeof metrics;
        SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
        font_ = CreateFontIndirectW(&metrics.lfMessageFont);

        // In tab order: the list and its commands, the settings, the build.
        list_ = Make(WC_LISTVIEWW, L"", WS_TABSTOP | LVS_ICON | LVS_SHOWSELALWAYS | LVS_SINGLESEL | LVS_AUTOARRANGE,
                     IdList, WS_EX_CLIENTEDGE);
        ListView_SetExtendedListViewStyle(list_, LVS_EX_DOUBLEBUFFER);
        images_ = ImageList_Create(kThumbWidth, kThumbHeight, ILC_COLOR32, 16, 16);
        AddImage(Placeholder());
        ListView_SetImageList(list_, images_, LVSIL_NORMAL);
        ListView_SetIconSpacing(list_, kThumbWidth + S(10), kThumbHeight + S(40));
        add_ = Button(L"&Add pictures\u2026", IdAdd);
        up_ = Button(L"Move &up", IdUp);
        down_ = Button(L"Move do&wn", IdDown);
        remove_ = Button(L"&Remove", IdRemove);

        intervalLabel_ = Label(L"&Interval (seconds):");
        interval_ = Make(L"EDIT", L"8", WS_TABSTOP | ES_NUMBER | ES_AUTOHSCROLL, IdInterval, WS_EX_CLIENTEDGE);
        spin_ = Make(UPDOWN_CLASSW, L"", UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS | UDS_NOTHOUSANDS,
                     IdIntervalSpin);
        SendMessageW(spin_, UDM_SETBUDDY, reinterpret_cast<WPARAM>(interval_), 0);
        SendMessageW(spin_, UDM_SETRANGE32, 1, authoring::kMaxInterval);
        SendMessageW(spin_, UDM_SETPOS32, 0, 8);

        quitLabel_ = Label(L"&Quit on:");
        quit_ = Make(WC_COMBOBOXW, L"", WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, IdQuit);
        for (const wchar_t* text : {L"Any input", L"Mouse move", L"Click", L"Key press", L"Nothing"})
            SendMessageW(quit_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
        SendMessageW(quit_, CB_SETCURSEL, 0, 0);

        designLabel_ = Label(L"&Design size:");
        design_ = Make(WC_COMBOBOXW, L"", WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWN | CBS_AUTOHSCROLL, IdDesign);
        for (const wchar_t* text :
             {L"The screen", L"640x480", L"800x600", L"1024x768", L"1280x1024", L"1600x1200", L"1920x1080"})
            SendMessageW(design_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
        SendMessageW(design_, CB_SETCURSEL, 0, 0);

        effectsBox_ = Label(L"Transitions:");
        allEffects_ = Button(L"A&ll styles", IdAllEffects, BS_AUTORADIOBUTTON | WS_GROUP);
        noEffects_ = Button(L"&None (a plain cut)", IdNoEffects, BS_AUTORADIOBUTTON);
        SendMessageW(allEffects_, BM_SETCHECK, BST_CHECKED, 0);

        open_ = Button(L"&Open project\u2026", IdOpen, BS_PUSHBUTTON | WS_GROUP);
        save_ = Button(L"&Save project\u2026", IdSave);
        build_ = Button(L"&Build screensaver\u2026", IdBuild, BS_DEFPUSHBUTTON);
        progress_ = Make(PROGRESS_CLASSW, L"", PBS_SMOOTH, IdProgress);
        status_ = Make(L"STATIC", L"Add pictures, put them in order, then build the screensaver.",
                       SS_LEFT | SS_CENTERIMAGE | SS_ENDELLIPSIS, IdStatus);
        cancel_button_ = Button(L"Cancel", IdCancel);
        previewLabel_ = Make(L"STATIC", L"Preview: select a picture", SS_LEFT | SS_NOPREFIX, IdLabel);
        preview_ = std::make_unique<TPlayerControl>(this);
        preview_->CreateHandle();
        TTransitionPlayer& player = preview_->Player();
        player.SetAutoSize(false);
        player.SetCenter(true);
        player.SetColor(0xFF000000);
        ShowWindow(cancel_button_, SW_HIDE);

        DragAcceptFiles(Handle(), TRUE);
        thumbs_ = std::make_unique<ThumbnailMaker>(Handle(), S(kPreviewSide));
        Layout();
        UpdateButtons();
        if (!startInputs_.empty()) Guarded([&] { AddFiles(authoring::CollectPictures(startInputs_)); });
        ::SetFocus(list_);
    }

    void Layout() {
        if (!list_) return;
        RECT rc;
        GetClientRect(Handle(), &rc);
        const int m = S(10), gap = S(6), bh = S(26), side = S(kPreviewSide), lh = S(20);
        const int W = rc.right, H = rc.bottom;
        const int listRight = W - m - side - m;
        const int bottomBar = H - m - bh;
        const int buttonsTop = bottomBar - m - bh;
        MoveWindow(list_, m, m, std::max(listRight - m, S(100)), std::max(buttonsTop - gap - m, S(60)), TRUE);
        int x = m;
        const int bw = S(120);
        for (HWND b : {add_, up_, down_, remove_}) {
            MoveWindow(b, x, buttonsTop, bw, bh, TRUE);
            x += bw + gap;
        }
        // The settings on the right.
        const int sx = listRight + m;
        int y = m;
        auto row = [&](HWND label, HWND control, int height) {
            MoveWindow(label, sx, y, side, lh, TRUE);
            y += lh + S(2);
            MoveWindow(control, sx, y, side, height, TRUE);
            y += S(24) + S(12);
        };
        row(intervalLabel_, interval_, S(24));
        SendMessageW(spin_, UDM_SETBUDDY, reinterpret_cast<WPARAM>(interval_), 0);
        row(quitLabel_, quit_, S(200));
        row(designLabel_, design_, S(200));
        MoveWindow(effectsBox_, sx, y, side, lh, TRUE);
        MoveWindow(allEffects_, sx + S(8), y + lh + S(4), side - S(8), lh, TRUE);
        MoveWindow(noEffects_, sx + S(8), y + 2 * lh + S(8), side - S(8), lh, TRUE);
        y += 3 * lh + S(8) + S(20);
        MoveWindow(open_, sx, y, side, bh, TRUE);
        y += bh + gap;
        MoveWindow(save_, sx, y, side, bh, TRUE);
        y += bh + S(16);
        MoveWindow(previewLabel_, sx, y, side, 2 * lh, TRUE);  // a long style name takes two lines
        y += 2 * lh + S(2);
        if (preview_) {
            const auto [dw, dh] = DesignBox();
            const auto [pw, ph] = FitWithin(dw, dh, side, side);
            preview_->SetBounds(sx + (side - pw) / 2, y, pw, ph);
        }
        // The build bar along the bottom.
        const int buildW = S(170), cancelW = S(90), progressW = S(240);
        MoveWindow(build_, W - m - buildW, bottomBar, buildW, bh, TRUE);
        MoveWindow(cancel_button_, W - m - buildW - gap - cancelW, bottomBar, cancelW, bh, TRUE);
        MoveWindow(progress_, m, bottomBar + S(4), progressW, bh - S(8), TRUE);
        const int statusLeft = m + progressW + gap;
        MoveWindow(status_, statusLeft, bottomBar, std::max(W - m - buildW - gap - cancelW - gap - statusLeft, S(40)),
                   bh, TRUE);
        InvalidateRect(Handle(), nullptr, TRUE);
    }

    // What an item shows until its thumbnail is made: a plain grey tile.
    static Bitmap Placeholder() {
        Bitmap placeholder(kThumbWidth, kThumbHeight);
        for (int y = 0; y < kThumbHeight; ++y)
            for (int x = 0; x < kThumbWidth; ++x) placeholder.SetPixel(x, y, 0xFFD8D8D8);
        return placeholder;
    }

    int AddImage(const Bitmap& bitmap) {
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof bi.bmiHeader;
        bi.bmiHeader.biWidth = bitmap.Width();
        bi.bmiHeader.biHeight = -bitmap.Height();
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        HBITMAP hb = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        if (!hb) return 0;
        std::copy_n(bitmap.Bits(), bitmap.SizeBytes(), static_cast<uint8_t*>(bits));
        const int index = ImageList_Add(images_, hb, nullptr);
        DeleteObject(hb);
        return index < 0 ? 0 : index;
    }

    std::pair<int, int> DesignBox() const {
        const auto d = ReadDesign();
        if (d && !d->Screen) return {d->Width, d->Height};
        return {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    }

    void AddFiles(const std::vector<fs::path>& files) {
        const auto [dw, dh] = DesignBox();
        for (const auto& file : files) {
            if (static_cast<int>(items_.size()) >= authoring::kMaxPictures) {
                ShowMessageBox("A show holds at most " + std::to_string(authoring::kMaxPictures) + " pictures.",
                               MB_ICONWARNING);
                break;
            }
            const uint32_t key = ++lastKey_;
            items_.push_back({key, file});
            LVITEMW item{};
            item.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
            item.iItem = static_cast<int>(items_.size()) - 1;
            std::wstring name = file.filename().wstring();
            item.pszText = name.data();
            item.iImage = 0;
            item.lParam = key;
            ListView_InsertItem(list_, &item);
            thumbs_->Request(key, generation_, file, dw, dh);
            ++pending_;
        }
        UpdateButtons();
        PicturesStatus();
    }

    // Refills the list view from items_ with the thumbnails already made, selecting one.
    void Refill(int select) {
        refilling_ = true;
        SendMessageW(list_, WM_SETREDRAW, FALSE, 0);
        ListView_DeleteAllItems(list_);
        for (size_t i = 0; i < items_.size(); ++i) {
            LVITEMW item{};
            item.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
            item.iItem = static_cast<int>(i);
            std::wstring name = items_[i].File.filename().wstring();
            item.pszText = name.data();
            auto found = imageOf_.find(items_[i].Key);
            item.iImage = found == imageOf_.end() ? 0 : found->second;
            item.lParam = items_[i].Key;
            ListView_InsertItem(list_, &item);
        }
        SendMessageW(list_, WM_SETREDRAW, TRUE, 0);
        refilling_ = false;
        if (select >= 0 && select < static_cast<int>(items_.size())) {
            ListView_SetItemState(list_, select, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
            ListView_EnsureVisible(list_, select, FALSE);
        }
        InvalidateRect(list_, nullptr, TRUE);
        UpdateButtons();
    }

    // The thumbnails are made again for the new design size's proportions.
    void DesignChanged() {
        const std::wstring text = WindowText(design_);
        if (text == shownDesign_ || !ReadDesign()) return;
        shownDesign_ = text;
        ++generation_;
        imageOf_.clear();
        screens_.clear();
        Layout();
        ImageList_Remove(images_, -1);
        AddImage(Placeholder());
        Refill(Selected());
        const auto [dw, dh] = DesignBox();
        pending_ = 0;
        for (const auto& item : items_) {
            thumbs_->Request(item.Key, generation_, item.File, dw, dh);
            ++pending_;
        }
    }

    // The selected picture comes in through a transition from the one before it (the
    // last one for the first), in a style the show may draw.
    void Preview() {
        const int i = Selected();
        if (!preview_ || i < 0) return;
        const auto now = screens_.find(items_[i].Key);
        if (now == screens_.end()) return;  // its picture is still being made
        const int before = i > 0 ? i - 1 : static_cast<int>(items_.size()) - 1;
        const auto then = screens_.find(items_[before].Key);
        TTransitionPlayer& player = preview_->Player();
        player.Stop();
        if (then != screens_.end()) {
            // The picture before, shown at once.
            player.SetManual(true);
            player.SetPicture(then->second);
            player.Execute();
            player.SetProgress(100);
            player.Stop();
            player.SetManual(false);
        }
        int style = 0;
        if (SendMessageW(noEffects_, BM_GETCHECK, 0, 0) != BST_CHECKED) {
            do style = 1 + static_cast<int>(styleDraw_() % 118);
            while (IsExcludedStyle(style));
        }
        player.SetStyle(style);
        player.SetPicture(now->second);
        player.Execute();
        const std::wstring name = style == 0 ? L"a plain cut" : Widen(player.StyleName());
        SetWindowTextW(previewLabel_, (L"Preview: " + name).c_str());
    }

    int Selected() const { return ListView_GetNextItem(list_, -1, LVNI_SELECTED); }

    void Move(int by) {
        const int i = Selected();
        const int j = i + by;
        if (i < 0 || j < 0 || j >= static_cast<int>(items_.size())) return;
        std::swap(items_[i], items_[j]);
        Refill(j);
    }
    void Remove() {
        const int i = Selected();
        if (i < 0) return;
        items_.erase(items_.begin() + i);
        Refill(std::min(i, static_cast<int>(items_.size()) - 1));
        PicturesStatus();
    }

    void UpdateButtons() {
        const int sel = Selected();
        const bool idle = !building_;
        EnableWindow(add_, idle);
        EnableWindow(up_, idle && sel > 0);
        EnableWindow(down_, idle && sel >= 0 && sel + 1 < static_cast<int>(items_.size()));
        EnableWindow(remove_, idle && sel >= 0);
        EnableWindow(build_, idle && !items_.empty());
        for (HWND h : {interval_, spin_, quit_, design_, allEffects_, noEffects_, open_, save_, list_}) EnableWindow(h, idle);
        // A button that was just disabled under the keyboard focus hands it to the list.
        HWND focus = GetFocus();
        if (idle && (!focus || !IsWindowEnabled(focus))) ::SetFocus(list_);
    }

    void Status(const std::wstring& text) { SetWindowTextW(status_, text.c_str()); }
    void PicturesStatus() {
        Status(std::to_wstring(items_.size()) + L" pictures" +
               (pending_ ? L" (making " + std::to_wstring(pending_) + L" thumbnails\u2026)" : L"."));
    }

    std::optional<authoring::DesignSize> ReadDesign() const {
        std::string text = Narrow(WindowText(design_));
        authoring::DesignSize d;
        if (text.empty() || text == "The screen") return d;
        int w = 0, h = 0;
        char x = 0, rest = 0;
        if (std::sscanf(text.c_str(), "%d%c%d%c", &w, &x, &h, &rest) != 3 || (x != 'x' && x != 'X')) return std::nullopt;
        if (w < 1 || h < 1 || w > authoring::kMaxDesignSide || h > authoring::kMaxDesignSide) return std::nullopt;
        d.Screen = false;
        d.Width = w;
        d.Height = h;
        return d;
    }

    Project ReadProject() const {
        Project p;
        for (const auto& item : items_) p.Pictures.push_back(item.File);
        BOOL ok = FALSE;
        const int interval = static_cast<int>(SendMessageW(spin_, UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(&ok)));
        if (ok) throw Error("The interval must be a whole number of seconds from 1 to " +
                            std::to_string(authoring::kMaxInterval) + ".");
        p.IntervalSeconds = interval;
        static constexpr authoring::QuitMode modes[] = {authoring::QuitMode::Any, authoring::QuitMode::MouseMove,
                                                        authoring::QuitMode::Click, authoring::QuitMode::Key,
                                                        authoring::QuitMode::None};
        const auto q = SendMessageW(quit_, CB_GETCURSEL, 0, 0);
        p.Quit = modes[q >= 0 && q < 5 ? q : 0];
        const auto d = ReadDesign();
        if (!d)
            throw Error("The design size is the screen or a size like 1024x768 (sides 1 to " +
                        std::to_string(authoring::kMaxDesignSide) + ").");
        p.Design = *d;
        if (SendMessageW(noEffects_, BM_GETCHECK, 0, 0) == BST_CHECKED) {
            p.Effects.All = false;
            p.Effects.Styles = {0};
        }
        return p;
    }

    void ShowProject(const Project& p) {
        items_.clear();
        ListView_DeleteAllItems(list_);
        SendMessageW(spin_, UDM_SETPOS32, 0, p.IntervalSeconds);
        static constexpr authoring::QuitMode modes[] = {authoring::QuitMode::Any, authoring::QuitMode::MouseMove,
                                                        authoring::QuitMode::Click, authoring::QuitMode::Key,
                                                        authoring::QuitMode::None};
        for (int i = 0; i < 5; ++i)
            if (modes[i] == p.Quit) SendMessageW(quit_, CB_SETCURSEL, i, 0);
        const std::wstring design =
            p.Design.Screen ? L"The screen" : std::to_wstring(p.Design.Width) + L"x" + std::to_wstring(p.Design.Height);
        SetWindowTextW(design_, design.c_str());
        shownDesign_ = design;
        ++generation_;  // what is still being made belongs to the pictures before
        pending_ = 0;
        const bool none = !p.Effects.All && p.Effects.Styles == std::vector<int>{0};
        SendMessageW(allEffects_, BM_SETCHECK, none ? BST_UNCHECKED : BST_CHECKED, 0);
        SendMessageW(noEffects_, BM_SETCHECK, none ? BST_CHECKED : BST_UNCHECKED, 0);
        kept_ = p;  // what the window does not edit (music, frame, movies) goes along unchanged
        AddFiles(p.Pictures);
    }

    std::optional<fs::path> AskFile(bool save, const wchar_t* filter, const wchar_t* ext, const std::wstring& name,
                                    bool multiple = false, std::vector<fs::path>* many = nullptr) {
        std::wstring buffer(65536, L'\0');
        std::copy(name.begin(), name.end(), buffer.begin());
        OPENFILENAMEW ofn{};
        ofn.lStructSize = sizeof ofn;
        ofn.hwndOwner = Handle();
        ofn.lpstrFilter = filter;
        ofn.lpstrFile = buffer.data();
        ofn.nMaxFile = static_cast<DWORD>(buffer.size());
        ofn.lpstrDefExt = ext;
        ofn.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_NOCHANGEDIR |
                    (save ? OFN_OVERWRITEPROMPT : OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST) |
                    (multiple ? OFN_ALLOWMULTISELECT : 0);
        if (!(save ? GetSaveFileNameW(&ofn) : GetOpenFileNameW(&ofn))) return std::nullopt;
        if (multiple && many) {
            // A folder followed by names, or one whole path; each ends with a zero.
            const wchar_t* p = buffer.c_str();
            fs::path first = p;
            p += wcslen(p) + 1;
            if (!*p) {
                many->push_back(first);
            } else {
                for (; *p; p += wcslen(p) + 1) many->push_back(first / p);
            }
            return first;
        }
        return fs::path(buffer.c_str());
    }

    void AddPictures() {
        std::vector<fs::path> files;
        if (!AskFile(false, L"Pictures (*.jpg;*.jpeg;*.png;*.bmp)\0*.jpg;*.jpeg;*.jpe;*.png;*.bmp\0All files\0*.*\0",
                     nullptr, L"", true, &files))
            return;
        std::sort(files.begin(), files.end());
        AddFiles(files);
    }

    void Dropped(HDROP drop) {
        const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
        std::vector<std::string> inputs;
        for (UINT i = 0; i < count; ++i) {
            std::wstring name(DragQueryFileW(drop, i, nullptr, 0) + 1, L'\0');
            name.resize(DragQueryFileW(drop, i, name.data(), static_cast<UINT>(name.size())));
            inputs.push_back(Narrow(name));
        }
        DragFinish(drop);
        std::sort(inputs.begin(), inputs.end());
        Guarded([&] { AddFiles(authoring::CollectPictures(inputs)); });
    }

    void SaveProjectFile() {
        Guarded([&] {
            Project p = ReadProject();
            Project whole = kept_;
            whole.Pictures = p.Pictures;
            whole.IntervalSeconds = p.IntervalSeconds;
            whole.Quit = p.Quit;
            whole.Design = p.Design;
            whole.Effects = p.Effects;
            auto file = AskFile(true, L"Kestrelview shows (*.kvshow)\0*.kvshow\0All files\0*.*\0", L"kvshow",
                                L"Holiday.kvshow");
            if (!file) return;
            authoring::SaveProject(whole, *file);
            Status(L"Saved " + file->wstring());
        });
    }
    void OpenProjectFile() {
        Guarded([&] {
            auto file = AskFile(false, L"Kestrelview shows (*.kvshow)\0*.kvshow\0All files\0*.*\0", L"kvshow", L"");
            if (!file) return;
            const Project p = authoring::OpenProject(*file);
            ShowProject(p);
            Status(L"Opened " + file->wstring());
        });
    }

    // The screensaver program that goes in front of the package: the one beside us.
    static fs::path ShowProgram() {
        const fs::path program = fs::path(ProgramFile()).parent_path() / "showcase.scr";
        std::error_code ec;
        if (!fs::is_regular_file(program, ec))
            throw Error("The screensaver program is missing: " + PathToUtf8(program) + " (reinstall the studio)");
        return program;
    }

    void StartBuild() {
        if (building_) return;
        Guarded([&] {
            Project p = kept_;
            const Project edited = ReadProject();
            p.Pictures = edited.Pictures;
            p.IntervalSeconds = edited.IntervalSeconds;
            p.Quit = edited.Quit;
            p.Design = edited.Design;
            p.Effects = edited.Effects;
            authoring::Validate(p);
            authoring::BuildTargets targets;
            targets.Program = ShowProgram();
            auto out = AskFile(true, L"Screensavers (*.scr)\0*.scr\0All files\0*.*\0", L"scr", L"Holiday.scr");
            if (!out) return;
            targets.Out = *out;
            if (builder_.joinable()) builder_.join();
            building_ = true;
            cancel_ = false;
            SendMessageW(progress_, PBM_SETRANGE32, 0, static_cast<LPARAM>(p.Pictures.size()));
            SendMessageW(progress_, PBM_SETPOS, 0, 0);
            ShowWindow(cancel_button_, SW_SHOW);
            UpdateButtons();
            ::SetFocus(cancel_button_);
            Status(L"Building " + targets.Out.filename().wstring() + L"\u2026");
            HWND window = Handle();
            builder_ = std::thread([this, p, targets, window] {
                authoring::BuildCallbacks callbacks;
                callbacks.Progress = [window](const authoring::BuildProgress& step) {
                    PostMessageW(window, WM_BUILD_STEP, step.PicturesDone, step.PictureTotal);
                };
                callbacks.Cancelled = [this] { return cancel_.load(); };
                BuildOutcome outcome;
                outcome.Out = targets.Out;
                try {
                    outcome.Result = authoring::BuildShow(p, targets, callbacks);
                } catch (const authoring::BuildCancelled&) {
                    outcome.Cancelled = true;
                } catch (const std::exception& e) {
                    outcome.Error = e.what();
                } catch (...) {
                    outcome.Error = "The build failed";
                }
                {
                    std::lock_guard lock(outcomeMutex_);
                    buildOutcome_ = std::move(outcome);
                }
                PostMessageW(window, WM_BUILD_DONE, 0, 0);
            });
        });
    }

    void BuildDone() {
        if (builder_.joinable()) builder_.join();
        BuildOutcome outcome;
        {
            std::lock_guard lock(outcomeMutex_);
            outcome = std::move(buildOutcome_);
        }
        building_ = false;
        ShowWindow(cancel_button_, SW_HIDE);
        UpdateButtons();
        SendMessageW(progress_, PBM_SETPOS, 0, 0);
        if (closeAfterBuild_) {
            Close();
            return;
        }
        if (outcome.Cancelled) {
            Status(L"The build was cancelled; nothing was written.");
        } else if (!outcome.Error.empty()) {
            Status(L"The build failed; nothing was written.");
            ShowErrorBox(outcome.Error);
        } else {
            const std::string where = PathToUtf8(outcome.Out);
            Status(L"Built " + outcome.Out.wstring());
            ShowMessageBox("The screensaver is ready:\n" + where + "\n\n" + std::to_string(outcome.Result.Saver.Pictures) +
                               " pictures, " + std::to_string(outcome.Result.Saver.Bytes / 1024) + " KB.",
                           MB_ICONINFORMATION);
        }
        ::SetFocus(build_);
    }

    void Command(int id, int code) {
        switch (id) {
            case IdAdd: AddPictures(); break;
            case IdUp: Move(-1); break;
            case IdDown: Move(1); break;
            case IdRemove: Remove(); break;
            case IdBuild: StartBuild(); break;
            case IDCANCEL:  // Escape
                if (!building_) break;
                [[fallthrough]];
            case IdCancel:
                cancel_ = true;
                Status(L"Cancelling\u2026");
                break;
            case IdOpen: OpenProjectFile(); break;
            case IdSave: SaveProjectFile(); break;
            case IdDesign:
                if (code == CBN_SELCHANGE || code == CBN_KILLFOCUS) PostMessageW(Handle(), WM_DESIGN_CHANGED, 0, 0);
                break;
            default: break;
        }
    }

    void KeyDown(WORD& key) {
        const bool ctrl = GetKeyState(VK_CONTROL) < 0;
        const bool inList = GetFocus() == list_;
        if (building_) return;
        if ((ctrl && key == VK_UP) || (ctrl && key == VK_DOWN)) {
            Move(key == VK_UP ? -1 : 1);
            key = 0;
        } else if (inList && key == VK_DELETE) {
            Remove();
            key = 0;
        } else if (ctrl && key == 'O') {
            OpenProjectFile();
            key = 0;
        } else if (ctrl && key == 'S') {
            SaveProjectFile();
            key = 0;
        } else if (ctrl && key == 'B') {
            StartBuild();
            key = 0;
        } else if (key == VK_INSERT && inList) {
            AddPictures();
            key = 0;
        }
    }

    bool Message(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
        switch (msg) {
            case WM_SIZE: Layout(); return false;
            case WM_GETMINMAXINFO: {
                auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
                info->ptMinTrackSize = {S(720), S(480)};
                result = 0;
                return true;
            }
            case WM_COMMAND:
                if ((lParam && LOWORD(wParam) >= IdList) || LOWORD(wParam) == IDCANCEL) {
                    Command(LOWORD(wParam), HIWORD(wParam));
                    result = 0;
                    return true;
                }
                return false;
            case WM_NOTIFY: {
                auto* hdr = reinterpret_cast<NMHDR*>(lParam);
                if (hdr->hwndFrom == list_ && hdr->code == LVN_ITEMCHANGED) {
                    UpdateButtons();
                    const auto* change = reinterpret_cast<NMLISTVIEW*>(lParam);
                    if ((change->uNewState & LVIS_SELECTED) && !(change->uOldState & LVIS_SELECTED) && !refilling_)
                        Preview();
                }
                result = 0;
                return true;
            }
            case WM_DROPFILES:
                if (!building_) Dropped(reinterpret_cast<HDROP>(wParam));
                else DragFinish(reinterpret_cast<HDROP>(wParam));
                result = 0;
                return true;
            case WM_THUMBNAIL: {
                std::unique_ptr<Thumbnail> thumb(reinterpret_cast<Thumbnail*>(lParam));
                if (thumb->Generation == generation_ && pending_ > 0) {
                    --pending_;
                    if (!building_) PicturesStatus();
                }
                if (thumb->Picture.Empty() || thumb->Generation != generation_) {
                    result = 0;
                    return true;
                }
                const int image = AddImage(thumb->Picture);
                imageOf_[thumb->Key] = image;
                screens_[thumb->Key] = std::move(thumb->Screen);
                LVFINDINFOW find{};
                find.flags = LVFI_PARAM;
                find.lParam = thumb->Key;
                const int index = ListView_FindItem(list_, -1, &find);
                if (index >= 0) {
                    LVITEMW item{};
                    item.mask = LVIF_IMAGE;
                    item.iItem = index;
                    item.iImage = image;
                    ListView_SetItem(list_, &item);
                }
                result = 0;
                return true;
            }
            case WM_BUILD_STEP:
                SendMessageW(progress_, PBM_SETRANGE32, 0, static_cast<LPARAM>(lParam));
                SendMessageW(progress_, PBM_SETPOS, wParam, 0);
                if (!cancel_)
                    Status(L"Building: picture " + std::to_wstring(wParam) + L" of " + std::to_wstring(lParam) +
                           L"\u2026");
                result = 0;
                return true;
            case WM_BUILD_DONE: BuildDone(); result = 0; return true;
            case WM_DESIGN_CHANGED:
                Guarded([&] { DesignChanged(); });
                result = 0;
                return true;
            case WM_CTLCOLORSTATIC:
            case WM_CTLCOLORBTN: {
                HDC dc = reinterpret_cast<HDC>(wParam);
                SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
                result = reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
                return true;
            }
            case WM_PAINT: {
                TPaintScope paint(Handle());
                FillRect(paint.DC(), &paint.Client(), GetSysColorBrush(COLOR_BTNFACE));
                result = 0;
                return true;
            }
            default: return false;
        }
    }

    struct BuildOutcome {
        fs::path Out;
        authoring::BuildResult Result;
        bool Cancelled = false;
        std::string Error;
    };

    std::vector<std::string> startInputs_;
    int dpi_ = 96;
    HFONT font_ = nullptr;
    HWND list_ = nullptr, add_ = nullptr, up_ = nullptr, down_ = nullptr, remove_ = nullptr;
    HWND intervalLabel_ = nullptr, interval_ = nullptr, spin_ = nullptr, quitLabel_ = nullptr, quit_ = nullptr;
    HWND designLabel_ = nullptr, design_ = nullptr, effectsBox_ = nullptr, allEffects_ = nullptr, noEffects_ = nullptr;
    HWND open_ = nullptr, save_ = nullptr, build_ = nullptr, progress_ = nullptr, status_ = nullptr;
    HWND cancel_button_ = nullptr;
    HIMAGELIST images_ = nullptr;
    std::vector<Item> items_;
    std::map<uint32_t, int> imageOf_;
    std::map<uint32_t, Bitmap> screens_;  // each picture as the preview shows it
    std::unique_ptr<TPlayerControl> preview_;
    HWND previewLabel_ = nullptr;
    std::minstd_rand styleDraw_{std::random_device{}()};
    bool refilling_ = false;
    int pending_ = 0;  // thumbnails of this design size asked for and not come yet
    uint32_t lastKey_ = 0;
    uint32_t generation_ = 0;
    std::wstring shownDesign_ = L"The screen";
    bool closeAfterBuild_ = false;
    Project kept_;
    std::unique_ptr<ThumbnailMaker> thumbs_;
    std::thread builder_;
    std::atomic<bool> cancel_{false};
    bool building_ = false;
    std::mutex outcomeMutex_;
    BuildOutcome buildOutcome_;
};

int RunStudio(const std::vector<std::string>& args) {
    try {
        Application().Initialize();
        Application().SetTitle("Kestrelview Studio");
        StudioForm form(std::vector<std::string>(args.begin() + (args.empty() ? 0 : 1), args.end()));
        Application().CreateForm(form);
        Application().Run();
    } catch (...) {
        ShowExceptionBox(std::current_exception());
        return 1;
    }
    return 0;
}

}  // namespace
}  // namespace kv

KV_UTF8_MAIN(kv::RunStudio)
