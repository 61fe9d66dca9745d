// The studio: one window in which a user puts pictures (or Flash movies) in order, picks
// the show's settings, watches it in the preview pane and builds the screensaver file and
// its installer, without a command line.
#include <windows.h>

#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>
#include <atomic>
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
#include "common/Text.h"
#include "framework/Application.h"
#include "framework/DialogControls.h"
#include "framework/Dialogs.h"
#include "framework/FlashControl.h"
#include "framework/Forms.h"
#include "framework/MediaPlayer.h"
#include "framework/PlayerControl.h"
#include "framework/Win.h"
#include "graphics/Exif.h"
#include "graphics/Resample.h"
#include "studio/FileDialogs.h"
#include "studio/FramePage.h"
#include "studio/MusicPage.h"
#include "studio/Resources.h"
#include "studio/ShowPage.h"
#include "studio/StylesPage.h"
#include "studio/Thumbnails.h"

namespace kv::studio {
namespace {

namespace fs = std::filesystem;
using authoring::Project;
using authoring::ShowKind;

// Messages the build's thread posts to the window.
constexpr UINT WM_BUILD_STEP = WM_APP + 2;  // wParam: pictures done, lParam: their total
constexpr UINT WM_BUILD_DONE = WM_APP + 3;  // the build's outcome is in buildOutcome_

constexpr UINT_PTR kShowTimer = 1;   // "Play show": the next picture is due
constexpr UINT_PTR kMovieTimer = 2;  // "Play show" of movies: has the movie reached its end?

// The ids of the window's own controls (the pages number theirs from 200).
enum : int {
    IdList = 100,
    IdAdd,
    IdUp,
    IdDown,
    IdRemove,
    IdSort,
    IdPlay,
    IdBuild,
    IdBuildInstaller,
    IdInstallNow,
    IdCancel,
    IdOpen,
    IdSave,
    IdProgress,
    IdStatus,
    IdLabel,
    IdSortByName,
    IdSortByDate,
};

constexpr int kSide = 340;  // the right column's width at 96 dots per inch

const wchar_t kPictureFilter[] = L"Pictures (*.jpg;*.jpeg;*.png;*.bmp)\0*.jpg;*.jpeg;*.jpe;*.png;*.bmp\0All files\0*.*\0";
const wchar_t kMovieFilter[] = L"Flash movies (*.swf)\0*.swf\0All files\0*.*\0";
const wchar_t kShowFilter[] = L"Kestrelview shows (*.kvshow)\0*.kvshow\0All files\0*.*\0";

// The black panel the preview plays in.
class PreviewPane : public TPanel {
public:
    using TPanel::TPanel;
    void PaintPlain(HDC dc, RECT client) override { FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))); }
};

// What an item shows until its thumbnail is made: a plain grey tile.
Bitmap Placeholder(TileSize size) {
    Bitmap tile(size.Width, size.Height);
    for (int y = 0; y < size.Height; ++y)
        for (int x = 0; x < size.Width; ++x) tile.SetPixel(x, y, 0xFFD8D8D8);
    return tile;
}

// The movies of a folder (.swf, in name order), or the file itself.
std::vector<fs::path> CollectMovies(const std::vector<std::string>& inputs) {
    std::vector<fs::path> files;
    for (const auto& input : inputs) {
        const fs::path p = PathFromUtf8(input);
        std::error_code ec;
        if (fs::is_directory(p, ec)) {
            std::vector<fs::path> found;
            for (const auto& entry : fs::directory_iterator(p, ec))
                if (entry.is_regular_file() && LowerExtension(entry.path()) == ".swf") found.push_back(entry.path());
            if (found.empty()) throw Error(input + ": no Flash movies (.swf) in this folder");
            std::sort(found.begin(), found.end());
            files.insert(files.end(), found.begin(), found.end());
        } else {
            if (!fs::exists(p, ec)) throw Error(input + ": no such file or folder");
            files.push_back(p);
        }
    }
    return files;
}

// A program delivered beside the studio (the screensaver program, the installer program).
fs::path ProgramBeside(const char* file, const char* what) {
    const fs::path program = fs::path(ProgramFile()).parent_path() / file;
    std::error_code ec;
    if (!fs::is_regular_file(program, ec))
        throw Error(std::string("The ") + what + " program is missing: " + PathToUtf8(program) + " (reinstall the studio)");
    return program;
}

class StudioForm : public TForm {
public:
    explicit StudioForm(std::vector<std::string> startInputs) : startInputs_(std::move(startInputs)) {
        Caption = "Kestrelview Studio";
        Width = 1060;
        Height = 760;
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
            StopShow();
            for (StudioPage* page : Pages()) page->StopPlaying();
            thumbs_.reset();
            flash_.reset();
            preview_.reset();  // its transition ends while its window is still there
        };
    }
    ~StudioForm() override {
        cancel_ = true;
        if (builder_.joinable()) builder_.join();
        thumbs_.reset();
        if (images_) ImageList_Destroy(images_);
        RemoveTemporary();
    }

private:
    struct Item {
        uint32_t Key;
        fs::path File;
    };

    int S(int v) const { return MulDiv(v, dpi_, 96); }
    // The space between two pictures in the list.
    int IconGap() const { return S(10); }
    bool Flash() const { return kind_ == ShowKind::Flash; }
    std::vector<Item>& Items() { return Flash() ? movies_ : pictures_; }
    const std::vector<Item>& Items() const { return Flash() ? movies_ : pictures_; }
    std::vector<StudioPage*> Pages() const {
        return {showPage_.get(), stylesPage_.get(), musicPage_.get(), framePage_.get()};
    }

    HWND Make(const wchar_t* cls, const wchar_t* text, DWORD style, int id, DWORD exStyle = 0) {
        HWND h = CreateWindowExW(exStyle, cls, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 10, 10, Handle(),
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
        SendMessageW(h, WM_SETFONT, reinterpret_cast<WPARAM>(font_), TRUE);
        return h;
    }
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
        FitToDpi();

        // In tab order: the list and its commands, the preview, the settings, the build.
        list_ = Make(WC_LISTVIEWW, L"", WS_TABSTOP | LVS_ICON | LVS_SHOWSELALWAYS | LVS_SINGLESEL | LVS_AUTOARRANGE,
                     IdList, WS_EX_CLIENTEDGE);
        ListView_SetExtendedListViewStyle(list_, LVS_EX_DOUBLEBUFFER);
        tile_ = TileSizeFor(dpi_);
        images_ = ImageList_Create(tile_.Width, tile_.Height, ILC_COLOR32, 16, 16);
        ResetImages();
        ListView_SetImageList(list_, images_, LVSIL_NORMAL);
        ListView_SetIconSpacing(list_, tile_.Width + IconGap(), tile_.Height + S(40));
        add_ = Button(L"&Add pictures\u2026", IdAdd);
        up_ = Button(L"Move &up", IdUp);
        down_ = Button(L"Move do&wn", IdDown);
        remove_ = Button(L"&Remove", IdRemove);
        sort_ = Button(L"&Sort \u25BE", IdSort);

        pane_ = std::make_unique<PreviewPane>(this);
        pane_->CreateHandle();
        preview_ = std::make_unique<TPlayerControl>(pane_.get());
        preview_->CreateHandle();
        TTransitionPlayer& player = preview_->Player();
        player.SetAutoSize(false);
        player.SetCenter(true);
        player.SetColor(0xFF000000);
        previewLabel_ = Make(L"STATIC", L"Preview: select a picture", SS_LEFT | SS_NOPREFIX | SS_ENDELLIPSIS, IdLabel);
        play_ = Button(L"Play s&how", IdPlay);

        tabs_ = std::make_unique<TPageControl>(this);
        const PageLook look{font_, dpi_};
        showPage_ = std::make_unique<ShowPage>(tabs_.get(), look);
        stylesPage_ = std::make_unique<StylesPage>(tabs_.get(), look);
        musicPage_ = std::make_unique<MusicPage>(tabs_.get(), look);
        framePage_ = std::make_unique<FramePage>(tabs_.get(), look);
        tabs_->CreateHandle();
        SendMessageW(tabs_->Handle(), WM_SETFONT, reinterpret_cast<WPARAM>(font_), TRUE);
        showPage_->OnKindChanged = [this] { Guarded([&] { KindChanged(); }); };
        showPage_->OnDesignChanged = [this] { Guarded([&] { DesignChanged(); }); };
        stylesPage_->OnStylePicked = [this](int style) { Preview(style); };

        open_ = Button(L"&Open project\u2026", IdOpen, BS_PUSHBUTTON | WS_GROUP);
        save_ = Button(L"Sa&ve project\u2026", IdSave);
        progress_ = Make(PROGRESS_CLASSW, L"", PBS_SMOOTH, IdProgress);
        status_ = Make(L"STATIC", L"Add pictures, put them in order, then build the screensaver.",
                       SS_LEFT | SS_CENTERIMAGE | SS_ENDELLIPSIS | SS_NOPREFIX, IdStatus);
        cancelButton_ = Button(L"Cancel", IdCancel);
        installNow_ = Button(L"Ins&tall now", IdInstallNow);
        buildInstaller_ = Button(L"Build install&er\u2026", IdBuildInstaller);
        build_ = Button(L"&Build screensaver\u2026", IdBuild, BS_DEFPUSHBUTTON);
        ShowWindow(cancelButton_, SW_HIDE);

        DragAcceptFiles(Handle(), TRUE);
        thumbs_ = std::make_unique<ThumbnailMaker>(Handle(), tile_, S(kSide));
        Layout();
        UpdateButtons();
        if (!startInputs_.empty()) Guarded([&] { AddInputs(startInputs_); });
        ::SetFocus(list_);
    }

    // The window's size is set in pixels at 96 dots per inch; at more it grows with the
    // text, as far as the work area allows, and stays in the middle.
    void FitToDpi() {
        if (dpi_ == 96) return;
        RECT work{};
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
        const int w = std::min(S(Width), static_cast<int>(work.right - work.left));
        const int h = std::min(S(Height), static_cast<int>(work.bottom - work.top));
        SetWindowPos(Handle(), nullptr, work.left + (work.right - work.left - w) / 2,
                     work.top + (work.bottom - work.top - h) / 2, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
    }

    void Layout() {
        if (!list_ || !tabs_) return;
        RECT rc;
        GetClientRect(Handle(), &rc);
        const int m = S(10), gap = S(6), bh = S(26), side = S(kSide), lh = S(20);
        const int W = rc.right, H = rc.bottom;
        const int sx = W - m - side;
        const int bottomBar = H - m - bh;
        const int buttonsTop = bottomBar - m - bh;
        const int listW = std::max(sx - 2 * m, S(100));
        MoveWindow(list_, m, m, listW, std::max(buttonsTop - gap - m, S(60)), TRUE);
        // The list's commands share its width; narrower than their best when the window is.
        const int sortW = S(80);
        const int bw = std::clamp((listW - 4 * gap - sortW) / 4, S(60), S(112));
        int x = m;
        for (HWND b : {add_, up_, down_, remove_, sort_}) {
            MoveWindow(b, x, buttonsTop, b == sort_ ? sortW : bw, bh, TRUE);
            x += bw + gap;
        }
        // The preview on the right, the show's proportions fitted into side x 3/4 side.
        const int paneH = side * 3 / 4;
        const auto [dw, dh] = DesignBox();
        const auto [pw, ph] = FitWithin(dw, dh, side, paneH);
        pane_->SetBounds(sx + (side - pw) / 2, m + (paneH - ph) / 2, pw, ph);
        preview_->SetBounds(0, 0, pw, ph);
        if (flash_) MoveWindow(flash_->Handle(), 0, 0, pw, ph, TRUE);
        int y = m + paneH + S(4);
        const int playW = S(110);
        MoveWindow(previewLabel_, sx, y + S(3), side - playW - gap, lh, TRUE);
        MoveWindow(play_, sx + side - playW, y, playW, bh, TRUE);
        y += bh + S(8);
        const int projectTop = buttonsTop;
        tabs_->SetBounds(sx, y, side, std::max(projectTop - gap - y, S(120)));
        MoveWindow(open_, sx, projectTop, (side - gap) / 2, bh, TRUE);
        MoveWindow(save_, sx + (side + gap) / 2, projectTop, (side - gap) / 2, bh, TRUE);
        // The build bar along the bottom.
        const int buildW = S(150), installerW = S(130), installW = S(100), cancelW = S(80), progressW = S(200);
        int right = W - m;
        for (auto [h, w] : {std::pair{build_, buildW}, {buildInstaller_, installerW}, {installNow_, installW},
                            {cancelButton_, cancelW}}) {
            MoveWindow(h, right - w, bottomBar, w, bh, TRUE);
            right -= w + gap;
        }
        MoveWindow(progress_, m, bottomBar + S(4), progressW, bh - S(8), TRUE);
        const int statusLeft = m + progressW + gap;
        MoveWindow(status_, statusLeft, bottomBar, std::max(right - statusLeft, S(40)), bh, TRUE);
        InvalidateRect(Handle(), nullptr, TRUE);
    }

    void ResetImages() {
        ImageList_Remove(images_, -1);
        AddImage(Placeholder(tile_));  // 0
        AddImage(MovieTile(tile_));    // 1
    }

    int AddImage(const Bitmap& bitmap) {
        HBITMAP hb = CopyToDibSection(bitmap);
        if (!hb) return 0;
        const int index = ImageList_Add(images_, hb, nullptr);
        DeleteObject(hb);
        return index < 0 ? 0 : index;
    }

    std::pair<int, int> DesignBox() const {
        const auto d = showPage_ ? showPage_->Design() : std::nullopt;
        if (d && !d->Screen) return {d->Width, d->Height};
        return {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    }

    // Files or folders from the command line or a drop: pictures, or movies in a Flash show.
    void AddInputs(std::vector<std::string> inputs) {
        std::sort(inputs.begin(), inputs.end());
        const std::vector<fs::path> files = Flash() ? CollectMovies(inputs) : authoring::CollectPictures(inputs);
        // A file given by itself must be of the show's kind too; none is added otherwise.
        for (const auto& file : files) {
            const std::string ext = LowerExtension(file);
            const bool fits = Flash() ? ext == ".swf"
                                      : ext == ".jpg" || ext == ".jpeg" || ext == ".jpe" || ext == ".png" || ext == ".bmp";
            if (!fits)
                throw Error(PathToUtf8(file) + (Flash() ? ": not a Flash movie (.swf)"
                                                         : ": not a picture (.jpg, .jpeg, .png, .bmp)"));
        }
        AddFiles(files);
    }

    void AddFiles(const std::vector<fs::path>& files) {
        const auto [dw, dh] = DesignBox();
        const int limit = Flash() ? authoring::kMaxFlash : authoring::kMaxPictures;
        for (const auto& file : files) {
            if (static_cast<int>(Items().size()) >= limit) {
                ShowMessageBox(std::string("A show holds at most ") + std::to_string(limit) +
                                   (Flash() ? " movies." : " pictures."),
                               MB_ICONWARNING);
                break;
            }
            const uint32_t key = ++lastKey_;
            Items().push_back({key, file});
            InsertItem(static_cast<int>(Items().size()) - 1);
            if (!Flash()) {
                thumbs_->Request(key, generation_, file, dw, dh);
                ++pending_;
            } else {
                thumbs_->RequestMovie(key, generation_, file);
            }
        }
        UpdateButtons();
        ItemsStatus();
    }

    void InsertItem(int index) {
        const Item& it = Items()[index];
        LVITEMW item{};
        item.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
        item.iItem = index;
        std::wstring name = it.File.filename().wstring();
        item.pszText = name.data();
        const auto found = imageOf_.find(it.Key);
        item.iImage = found != imageOf_.end() ? found->second : Flash() ? 1 : 0;
        item.lParam = it.Key;
        ListView_InsertItem(list_, &item);
    }

    // Refills the list view from the items with the thumbnails already made, selecting one.
    void Refill(int select) {
        refilling_ = true;
        SendMessageW(list_, WM_SETREDRAW, FALSE, 0);
        ListView_DeleteAllItems(list_);
        for (size_t i = 0; i < Items().size(); ++i) InsertItem(static_cast<int>(i));
        SendMessageW(list_, WM_SETREDRAW, TRUE, 0);
        refilling_ = false;
        if (select >= 0 && select < static_cast<int>(Items().size())) {
            ListView_SetItemState(list_, select, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
            ListView_EnsureVisible(list_, select, FALSE);
        }
        InvalidateRect(list_, nullptr, TRUE);
        UpdateButtons();
    }

    // The thumbnails are made again for the new design size's proportions.
    void DesignChanged() {
        const auto d = showPage_->Design();
        if (!d || (shownDesign_ && *d == *shownDesign_)) return;
        shownDesign_ = d;
        framePage_->SetDesign(*d);
        ++generation_;
        imageOf_.clear();
        screens_.clear();
        Layout();
        ResetImages();
        Refill(Selected());
        RequestThumbnails();
    }

    void RequestThumbnails() {
        const auto [dw, dh] = DesignBox();
        pending_ = 0;
        for (const auto& item : pictures_) {
            thumbs_->Request(item.Key, generation_, item.File, dw, dh);
            ++pending_;
        }
        for (const auto& item : movies_) thumbs_->RequestMovie(item.Key, generation_, item.File);
    }

    void KindChanged() {
        const ShowKind kind = showPage_->Kind();
        if (kind == kind_) return;
        StopShow();
        kind_ = kind;
        SetWindowTextW(add_, Flash() ? L"&Add movies\u2026" : L"&Add pictures\u2026");
        ShowPreviewKind();
        Refill(Items().empty() ? -1 : 0);
        ItemsStatus();
    }

    // The pane shows the transition player for pictures, the movie player for movies.
    void ShowPreviewKind() {
        if (Flash()) {
            preview_->Player().Stop();
            preview_->Hide();
            if (!flash_) {
                flash_ = CreateBuiltInFlashControl(pane_->Handle(), true);
                flash_->SetBackgroundColor(0);
            }
            ShowWindow(flash_->Handle(), SW_SHOW);
            Layout();
            SetWindowTextW(previewLabel_, L"Preview: select a movie");
        } else {
            if (flash_) ShowWindow(flash_->Handle(), SW_HIDE);
            preview_->Show();
            SetWindowTextW(previewLabel_, L"Preview: select a picture");
        }
    }

    // The selected item in the pane: a picture comes in through a transition from the one
    // before it (the last one for the first), in the given style or one the show may draw;
    // a movie plays.
    void Preview(int style = -1) {
        const int i = Selected();
        if (i < 0) return;
        if (Flash()) {
            PlayMovie(i);
            return;
        }
        const int before = i > 0 ? i - 1 : static_cast<int>(pictures_.size()) - 1;
        previewWanted_.reset();
        if (!screens_.count(pictures_[i].Key) || !screens_.count(pictures_[before].Key)) {
            // Made first, then shown when it comes.
            previewWanted_ = pictures_[i].Key;
            previewStyle_ = style;
            thumbs_->Hurry(pictures_[before].Key);
            thumbs_->Hurry(pictures_[i].Key);
            if (!screens_.count(pictures_[i].Key)) return;
        }
        Transition(before, i, style);
    }

    void PlayMovie(int i) {
        if (!flash_) return;
        Guarded([&] {
            flash_->SetMovie(movies_[i].File.wstring());
            flash_->Play();
            SetWindowTextW(previewLabel_, (L"Playing " + movies_[i].File.filename().wstring()).c_str());
        });
    }

    // Shows picture `from` at once, then brings picture `to` in; false when `to` is still
    // being made.
    bool Transition(int from, int to, int style) {
        const auto now = screens_.find(pictures_[to].Key);
        if (now == screens_.end()) return false;
        const auto then = screens_.find(pictures_[from].Key);
        TTransitionPlayer& player = preview_->Player();
        player.Stop();
        if (then != screens_.end()) {
            player.SetManual(true);
            player.SetPicture(then->second);
            player.Execute();
            player.SetProgress(100);
            player.Stop();
            player.SetManual(false);
        }
        if (style < 0) {
            const std::vector<int> styles = stylesPage_->PreviewStyles();
            style = styles.empty() ? 0 : styles[styleDraw_() % styles.size()];
        }
        player.SetStyle(style);
        player.SetPicture(now->second);
        player.Execute();
        const std::wstring name = style == 0 ? L"a plain cut" : Widen(player.StyleName());
        SetWindowTextW(previewLabel_, (L"Preview: " + name).c_str());
        return true;
    }

    // "Play show": the whole show in the pane, with its interval and music.
    void PlayShow() {
        if (playing_) {
            StopShow();
            return;
        }
        if (Items().empty()) return;
        Project p;
        showPage_->Store(p);
        musicPage_->Store(p);
        for (StudioPage* page : Pages()) page->StopPlaying();
        playing_ = true;
        showIndex_ = std::max(Selected(), 0);
        SetWindowTextW(play_, L"Stop s&how");
        tracks_ = p.Music;
        track_ = 0;
        PlayTrack();
        if (Flash()) {
            PlayMovie(showIndex_);
            SetTimer(Handle(), kMovieTimer, 250, nullptr);
        } else {
            Transition(showIndex_ > 0 ? showIndex_ - 1 : static_cast<int>(pictures_.size()) - 1, showIndex_, -1);
            SetTimer(Handle(), kShowTimer, static_cast<UINT>(std::max(p.IntervalSeconds, 1)) * 1000, nullptr);
        }
        Status(L"Playing the show; press Stop show (F5) to end it.");
    }

    void NextInShow() {
        if (!playing_ || Items().empty()) return;
        const int n = static_cast<int>(Items().size());
        const int from = std::min(showIndex_, n - 1);
        showIndex_ = (from + 1) % n;
        if (Flash())
            PlayMovie(showIndex_);
        else
            Transition(from, showIndex_, -1);
    }

    void PlayTrack() {
        if (tracks_.empty()) return;
        music_ = std::make_unique<TMediaPlayer>();
        music_->FileName = tracks_[track_ % tracks_.size()].wstring();
        music_->OnNotify = [this] {
            if (!playing_ || !music_ || music_->Mode() != TMediaPlayer::TMPModes::mpStopped) return;
            ++track_;
            PostMessageW(Handle(), WM_APP + 10, 0, 0);
        };
        try {
            music_->Open();
            music_->Play();
        } catch (const std::exception& e) {
            Status(L"Cannot play " + tracks_[track_ % tracks_.size()].filename().wstring() + L": " + Widen(e.what()));
        }
    }

    void StopShow() {
        if (!playing_) return;
        playing_ = false;
        KillTimer(Handle(), kShowTimer);
        KillTimer(Handle(), kMovieTimer);
        if (music_) music_->Close();
        music_.reset();
        if (play_) SetWindowTextW(play_, L"Play s&how");
        ItemsStatus();
    }

    int Selected() const { return ListView_GetNextItem(list_, -1, LVNI_SELECTED); }

    void MoveItem(int from, int to) {
        auto& items = Items();
        const int n = static_cast<int>(items.size());
        if (from < 0 || from >= n || to < 0 || to >= n || from == to) return;
        Item item = items[from];
        items.erase(items.begin() + from);
        items.insert(items.begin() + to, item);
        Refill(to);
    }
    void Move(int by) {
        const int i = Selected();
        MoveItem(i, i + by);
    }
    void Remove() {
        const int i = Selected();
        if (i < 0) return;
        StopShow();
        Items().erase(Items().begin() + i);
        Refill(std::min(i, static_cast<int>(Items().size()) - 1));
        ItemsStatus();
    }

    void SortMenu() {
        HMENU menu = CreatePopupMenu();
        AppendMenuW(menu, MF_STRING, IdSortByName, L"By &name");
        AppendMenuW(menu, MF_STRING | (Flash() ? MF_GRAYED : 0), IdSortByDate, L"By &date taken");
        RECT r;
        GetWindowRect(sort_, &r);
        const int chosen = TrackPopupMenu(menu, TPM_RETURNCMD | TPM_LEFTALIGN | TPM_BOTTOMALIGN, r.left, r.top, 0,
                                          Handle(), nullptr);
        DestroyMenu(menu);
        if (chosen == IdSortByName) SortByName();
        if (chosen == IdSortByDate) SortByDate();
    }
    void SortByName() {
        auto& items = Items();
        std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
            return LowerAscii(PathToUtf8(a.File.filename())) < LowerAscii(PathToUtf8(b.File.filename()));
        });
        Refill(Items().empty() ? -1 : 0);
        Status(L"Sorted by name.");
    }

    // By the date the camera recorded; pictures without one keep their order after the
    // others.
    void SortByDate() {
        if (Flash()) return;
        std::vector<std::pair<std::string, Item>> dated;
        std::vector<Item> undated;
        for (const Item& item : pictures_) {
            std::optional<std::string> taken;
            try {
                taken = ReadJpegDateTaken(ReadFileHead(item.File, 256 * 1024));
            } catch (const std::exception&) {
                // Unreadable now: it goes with the undated ones; the build names the file.
            }
            if (taken)
                dated.emplace_back(*taken, item);
            else
                undated.push_back(item);
        }
        std::stable_sort(dated.begin(), dated.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        pictures_.clear();
        for (auto& [taken, item] : dated) pictures_.push_back(item);
        pictures_.insert(pictures_.end(), undated.begin(), undated.end());
        Refill(pictures_.empty() ? -1 : 0);
        Status(undated.empty() ? std::wstring(L"Sorted by date taken.")
                               : L"Sorted by date taken; " + std::to_wstring(undated.size()) +
                                     L" without a date come last.");
    }

    void UpdateButtons() {
        const int sel = Selected();
        const int n = static_cast<int>(Items().size());
        const bool idle = !building_;
        EnableWindow(add_, idle);
        EnableWindow(up_, idle && sel > 0);
        EnableWindow(down_, idle && sel >= 0 && sel + 1 < n);
        EnableWindow(remove_, idle && sel >= 0);
        EnableWindow(sort_, idle && n > 1);
        EnableWindow(play_, idle && n > 0);
        EnableWindow(build_, idle && n > 0);
        EnableWindow(buildInstaller_, idle && n > 0);
        EnableWindow(installNow_, idle && lastInstaller_.has_value());
        for (HWND h : {open_, save_, list_}) EnableWindow(h, idle);
        for (StudioPage* page : Pages())
            if (page) page->SetBusy(!idle);
        // A button that was just disabled under the keyboard focus hands it to the list.
        HWND focus = GetFocus();
        if (idle && (!focus || !IsWindowEnabled(focus))) ::SetFocus(list_);
    }

    void Status(const std::wstring& text) { SetWindowTextW(status_, text.c_str()); }
    void ItemsStatus() {
        const size_t n = Items().size();
        std::wstring text = std::to_wstring(n) + (Flash() ? L" movies" : L" pictures") +
                            (pending_ && !Flash() ? L" (making " + std::to_wstring(pending_) + L" thumbnails\u2026)" : L".");
        // Files that cannot be shown, the first by name and reason.
        const std::string* first = nullptr;
        size_t failed = 0;
        for (const Item& item : Items()) {
            const auto found = unreadable_.find(item.Key);
            if (found == unreadable_.end()) continue;
            if (!first) first = &found->second;
            ++failed;
        }
        if (first) {
            text += L" " + Widen(*first);
            if (failed > 1) text += L" (and " + std::to_wstring(failed - 1) + L" more that cannot be shown)";
        }
        Status(text);
    }

    // Everything the window shows, as a project.
    Project Gather() const {
        Project p;
        for (StudioPage* page : Pages()) page->Store(p);
        if (p.Kind == ShowKind::Pictures)
            for (const auto& item : pictures_) p.Pictures.push_back(item.File);
        else
            for (const auto& item : movies_) p.Flash.push_back(item.File);
        return p;
    }

    void ShowProject(const Project& p) {
        StopShow();
        for (StudioPage* page : Pages()) page->Load(p);
        kind_ = p.Kind;
        SetWindowTextW(add_, Flash() ? L"&Add movies\u2026" : L"&Add pictures\u2026");
        ShowPreviewKind();
        shownDesign_ = p.Design;
        ++generation_;  // what is still being made belongs to the pictures before
        pending_ = 0;
        imageOf_.clear();
        screens_.clear();
        ResetImages();
        pictures_.clear();
        movies_.clear();
        ListView_DeleteAllItems(list_);
        Layout();
        const ShowKind shown = kind_;
        kind_ = ShowKind::Pictures;
        AddFiles(p.Pictures);
        kind_ = ShowKind::Flash;
        AddFiles(p.Flash);
        kind_ = shown;
        Refill(Items().empty() ? -1 : 0);
        ItemsStatus();
    }

    void AddItems() {
        std::vector<fs::path> files = AskOpenFiles(Handle(), Flash() ? kMovieFilter : kPictureFilter);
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
        Guarded([&] { AddInputs(inputs); });
    }

    void SaveProjectFile() {
        Guarded([&] {
            const Project p = Gather();
            auto file = AskSaveFile(Handle(), kShowFilter, L"kvshow", L"Holiday.kvshow");
            if (!file) return;
            authoring::SaveProject(p, *file);
            Status(L"Saved " + file->wstring());
        });
    }
    void OpenProjectFile() {
        Guarded([&] {
            auto file = AskOpenFile(Handle(), kShowFilter);
            if (!file) return;
            const Project p = authoring::OpenProject(*file);
            ShowProject(p);
            Status(L"Opened " + file->wstring());
        });
    }

    // Builds the screensaver, or (installer) an installer carrying it.
    void StartBuild(bool installer) {
        if (building_) return;
        Guarded([&] {
            const Project p = Gather();
            authoring::Validate(p);
            authoring::BuildTargets targets;
            targets.Program = ProgramBeside("showcase.scr", "screensaver");
            std::optional<fs::path> temporary;
            if (installer) {
                targets.Deployer = ProgramBeside("deployer.exe", "installer");
                auto out = AskSaveFile(Handle(), L"Installers (*.exe)\0*.exe\0All files\0*.*\0", L"exe",
                                       L"Install-Holiday.exe");
                if (!out) return;
                // The screensaver is made in a folder of its own and goes once the installer
                // carries it; it installs under the installer's name without "Install-".
                std::wstring name = out->stem().wstring();
                if (name.size() > 8 && _wcsnicmp(name.c_str(), L"Install-", 8) == 0) name.erase(0, 8);
                if (name.empty()) name = L"Show";
                temporary = fs::temp_directory_path() /
                            (L"kvstudio-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++builds_));
                fs::create_directories(*temporary);
                temporaries_.push_back(*temporary);
                targets.Installer = *out;
                targets.Out = *temporary / (name + L".scr");
            } else {
                auto out = AskSaveFile(Handle(), L"Screensavers (*.scr)\0*.scr\0All files\0*.*\0", L"scr", L"Holiday.scr");
                if (!out) return;
                targets.Out = *out;
            }
            if (builder_.joinable()) builder_.join();
            StopShow();
            building_ = true;
            cancel_ = false;
            SendMessageW(progress_, PBM_SETRANGE32, 0, static_cast<LPARAM>(std::max<size_t>(p.Pictures.size(), 1)));
            SendMessageW(progress_, PBM_SETPOS, 0, 0);
            ShowWindow(cancelButton_, SW_SHOW);
            UpdateButtons();
            ::SetFocus(cancelButton_);
            const fs::path shown = installer ? *targets.Installer : targets.Out;
            Status(L"Building " + shown.filename().wstring() + L"\u2026");
            HWND window = Handle();
            builder_ = std::thread([this, p, targets, window, temporary] {
                authoring::BuildCallbacks callbacks;
                callbacks.Progress = [window](const authoring::BuildProgress& step) {
                    PostMessageW(window, WM_BUILD_STEP, step.PicturesDone, step.PictureTotal);
                };
                callbacks.Cancelled = [this] { return cancel_.load(); };
                BuildOutcome outcome;
                outcome.Out = targets.Installer ? *targets.Installer : targets.Out;
                outcome.Installer = targets.Installer.has_value();
                try {
                    outcome.Result = authoring::BuildShow(p, targets, callbacks);
                } catch (const authoring::BuildCancelled&) {
                    outcome.Cancelled = true;
                } catch (const std::exception& e) {
                    outcome.Error = e.what();
                } catch (...) {
                    outcome.Error = "The build failed";
                }
                if (temporary) {
                    std::error_code ec;
                    fs::remove_all(*temporary, ec);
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
        RemoveTemporary();
        ShowWindow(cancelButton_, SW_HIDE);
        SendMessageW(progress_, PBM_SETPOS, 0, 0);
        if (outcome.Installer && outcome.Error.empty() && !outcome.Cancelled) lastInstaller_ = outcome.Out;
        UpdateButtons();
        if (closeAfterBuild_) {
            Close();
            return;
        }
        if (outcome.Cancelled) {
            Status(L"The build was cancelled; nothing was written.");
        } else if (!outcome.Error.empty()) {
            Status(L"The build failed; nothing was written.");
            ShowErrorBox(outcome.Error);
        } else if (outcome.Installer) {
            Status(L"Built " + outcome.Out.wstring());
            ShowMessageBox("The installer is ready:\n" + PathToUtf8(outcome.Out) + "\n\nIt installs " +
                               outcome.Result.Installer->InstallsAs + ", " + ShowSize(outcome.Result) +
                               "\nPress Install now to run it.",
                           MB_ICONINFORMATION);
        } else {
            Status(L"Built " + outcome.Out.wstring());
            ShowMessageBox("The screensaver is ready:\n" + PathToUtf8(outcome.Out) + "\n\n" + ShowSize(outcome.Result),
                           MB_ICONINFORMATION);
        }
        ::SetFocus(outcome.Installer && lastInstaller_ ? installNow_ : build_);
    }

    static std::string ShowSize(const authoring::BuildResult& r) {
        const bool movies = r.Saver.FlashMovies > 0;
        return std::to_string(movies ? r.Saver.FlashMovies : r.Saver.Pictures) + (movies ? " movies, " : " pictures, ") +
               std::to_string(r.Saver.Bytes / 1024) + " KB.";
    }

    void RemoveTemporary() {
        if (building_) return;
        for (const auto& t : temporaries_) {
            std::error_code ec;
            fs::remove_all(t, ec);
        }
        temporaries_.clear();
    }

    void InstallNow() {
        if (!lastInstaller_) return;
        const auto result = reinterpret_cast<INT_PTR>(
            ShellExecuteW(Handle(), L"open", lastInstaller_->c_str(), nullptr, nullptr, SW_SHOWNORMAL));
        if (result <= 32) ShowErrorBox("Cannot run the installer " + PathToUtf8(*lastInstaller_) + ".");
    }

    // Dragging an item to a new place in the list.
    void BeginDrag(int item) {
        if (building_ || item < 0) return;
        dragFrom_ = item;
        SetCapture(Handle());
        SetCursor(LoadCursorW(nullptr, IDC_SIZEALL));
    }
    // Where an item dropped at the form's client point would go: the index before which it
    // lands (0 .. count), or -1 outside the list.
    int DropIndex(POINT formPoint) const {
        POINT p = formPoint;
        MapWindowPoints(Handle(), list_, &p, 1);
        RECT client;
        GetClientRect(list_, &client);
        if (!PtInRect(&client, p)) return -1;
        const int n = static_cast<int>(Items().size());
        int best = -1;
        long long bestDistance = 0;
        bool after = false;
        for (int i = 0; i < n; ++i) {
            RECT r;
            if (!ListView_GetItemRect(list_, i, &r, LVIR_BOUNDS)) continue;
            const long long cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
            const long long dx = p.x - cx, dy = (p.y < r.top || p.y >= r.bottom) ? p.y - cy : 0;
            const long long d = dx * dx + 4 * dy * dy;
            if (best < 0 || d < bestDistance) {
                best = i;
                bestDistance = d;
                after = p.x >= cx;
            }
        }
        return best < 0 ? 0 : best + (after ? 1 : 0);
    }
    // Where a dragged item would land: a bar in the highlight colour in the middle of the
    // gap before that item's picture (after the last one's for the end), drawn after the
    // list paints itself.
    std::optional<RECT> DropMarkRect(int index) const {
        const int n = static_cast<int>(Items().size());
        if (index < 0 || n == 0) return std::nullopt;
        RECT icon;
        if (!ListView_GetItemRect(list_, index < n ? index : n - 1, &icon, LVIR_ICON)) return std::nullopt;
        const int pictureLeft = (icon.left + icon.right - tile_.Width) / 2;
        const int middle = index < n ? pictureLeft - IconGap() / 2 : pictureLeft + tile_.Width + IconGap() / 2;
        const int left = std::max(0, middle - S(3) / 2);
        return RECT{left, icon.top, left + S(3), icon.bottom};
    }
    void ShowDropMark(int index) {
        if (index == dropMark_) return;
        for (const int i : {dropMark_, index})
            if (const auto r = DropMarkRect(i)) InvalidateRect(list_, &*r, TRUE);
        dropMark_ = index;
    }
    void EndDrag(POINT formPoint, bool drop) {
        if (dragFrom_ < 0) return;
        const int from = dragFrom_;
        dragFrom_ = -1;
        ShowDropMark(-1);
        if (GetCapture() == Handle()) ReleaseCapture();
        if (!drop) return;
        int to = DropIndex(formPoint);
        if (to < 0) return;
        if (to > from) --to;
        MoveItem(from, to);
    }

    void Command(int id, int code) {
        switch (id) {
            case IdAdd: AddItems(); break;
            case IdUp: Move(-1); break;
            case IdDown: Move(1); break;
            case IdRemove: Remove(); break;
            case IdSort: SortMenu(); break;
            case IdPlay: Guarded([&] { PlayShow(); }); break;
            case IdBuild: StartBuild(false); break;
            case IdBuildInstaller: StartBuild(true); break;
            case IdInstallNow: InstallNow(); break;
            case IDCANCEL:  // Escape
                if (!building_) {
                    StopShow();
                    break;
                }
                [[fallthrough]];
            case IdCancel:
                cancel_ = true;
                Status(L"Cancelling\u2026");
                break;
            case IdOpen: OpenProjectFile(); break;
            case IdSave: SaveProjectFile(); break;
            default: (void)code; break;
        }
    }

    void KeyDown(WORD& key) {
        const bool ctrl = GetKeyState(VK_CONTROL) < 0;
        const bool inList = GetFocus() == list_;
        if (building_) return;
        const bool onPage = IsChild(tabs_->Handle(), GetFocus());  // the pages' own lists take their keys
        if (ctrl && !onPage && (key == VK_UP || key == VK_DOWN)) {
            Move(key == VK_UP ? -1 : 1);
        } else if (inList && key == VK_DELETE) {
            Remove();
        } else if (inList && key == VK_INSERT) {
            AddItems();
        } else if (ctrl && key == 'O') {
            OpenProjectFile();
        } else if (ctrl && key == 'S') {
            SaveProjectFile();
        } else if (ctrl && key == 'B') {
            StartBuild(false);
        } else if (ctrl && key == 'I') {
            StartBuild(true);
        } else if (ctrl && (key == VK_TAB || key == VK_NEXT || key == VK_PRIOR)) {
            // The next settings page (Ctrl+Shift+Tab, Ctrl+Page Up: the one before).
            const int count = static_cast<int>(Pages().size());
            const bool back = key == VK_PRIOR || (key == VK_TAB && GetKeyState(VK_SHIFT) < 0);
            tabs_->SetActivePageIndex((tabs_->ActivePageIndex() + (back ? count - 1 : 1)) % count);
            tabs_->SetFocus();
        } else if (key == VK_F5) {
            Guarded([&] { PlayShow(); });
        } else {
            return;
        }
        key = 0;
    }

    bool Message(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
        switch (msg) {
            case WM_SIZE: Layout(); return false;
            case WM_GETMINMAXINFO: {
                auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
                info->ptMinTrackSize = {S(860), S(660)};
                result = 0;
                return true;
            }
            case WM_COMMAND:
                if ((lParam && LOWORD(wParam) >= IdList && LOWORD(wParam) < 200) || LOWORD(wParam) == IDCANCEL) {
                    Command(LOWORD(wParam), HIWORD(wParam));
                    result = 0;
                    return true;
                }
                return false;
            case WM_NOTIFY: {
                auto* hdr = reinterpret_cast<NMHDR*>(lParam);
                if (hdr->hwndFrom != list_) return false;
                if (hdr->code == LVN_ITEMCHANGED) {
                    UpdateButtons();
                    const auto* change = reinterpret_cast<NMLISTVIEW*>(lParam);
                    if ((change->uNewState & LVIS_SELECTED) && !(change->uOldState & LVIS_SELECTED) && !refilling_ &&
                        !playing_)
                        Preview();
                } else if (hdr->code == LVN_BEGINDRAG) {
                    BeginDrag(reinterpret_cast<NMLISTVIEW*>(lParam)->iItem);
                } else if (hdr->code == NM_CUSTOMDRAW) {
                    const auto* draw = reinterpret_cast<NMCUSTOMDRAW*>(lParam);
                    result = CDRF_DODEFAULT;
                    if (draw->dwDrawStage == CDDS_PREPAINT) {
                        result = CDRF_NOTIFYPOSTPAINT;
                    } else if (draw->dwDrawStage == CDDS_POSTPAINT) {
                        if (const auto r = DropMarkRect(dropMark_)) FillRect(draw->hdc, &*r, GetSysColorBrush(COLOR_HIGHLIGHT));
                    }
                    return true;
                }
                result = 0;
                return true;
            }
            case WM_MOUSEMOVE:
                if (dragFrom_ >= 0) {
                    const int to = DropIndex({GET_X_LPARAM_(lParam), GET_Y_LPARAM_(lParam)});
                    SetCursor(LoadCursorW(nullptr, to >= 0 ? IDC_SIZEALL : IDC_NO));
                    ShowDropMark(to);
                }
                return false;
            case WM_LBUTTONUP:
                if (dragFrom_ >= 0) EndDrag({GET_X_LPARAM_(lParam), GET_Y_LPARAM_(lParam)}, true);
                return false;
            case WM_CAPTURECHANGED:
                if (dragFrom_ >= 0 && reinterpret_cast<HWND>(lParam) != Handle()) {
                    dragFrom_ = -1;
                    ShowDropMark(-1);
                }
                return false;
            case WM_DROPFILES:
                if (!building_)
                    Dropped(reinterpret_cast<HDROP>(wParam));
                else
                    DragFinish(reinterpret_cast<HDROP>(wParam));
                result = 0;
                return true;
            case WM_TIMER:
                if (wParam == kShowTimer) {
                    NextInShow();
                } else if (wParam == kMovieTimer && flash_ && playing_) {
                    const int32_t total = flash_->TotalFrames();
                    if (total > 0 && flash_->CurrentFrame() >= total - 1) NextInShow();
                }
                result = 0;
                return true;
            case WM_APP + 10:  // a track ended
                if (playing_) PlayTrack();
                result = 0;
                return true;
            case WM_THUMBNAIL: {
                std::unique_ptr<Thumbnail> thumb(reinterpret_cast<Thumbnail*>(lParam));
                ThumbnailDone(*thumb);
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
            case WM_BUILD_DONE:
                BuildDone();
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

    static int GET_X_LPARAM_(LPARAM l) { return static_cast<short>(LOWORD(l)); }
    static int GET_Y_LPARAM_(LPARAM l) { return static_cast<short>(HIWORD(l)); }

    void ThumbnailDone(Thumbnail& thumb) {
        if (thumb.Generation != generation_) return;
        if (thumb.Failed) unreadable_[thumb.Key] = thumb.Error;
        if (!thumb.Movie && (thumb.Failed || !thumb.Picture.Empty()) && pending_ > 0) {
            --pending_;
            if (!building_ && !playing_) ItemsStatus();
        }
        if (thumb.Failed) {
            if (thumb.Movie && Flash() && !building_ && !playing_) ItemsStatus();
            return;
        }
        if (!thumb.Screen.Empty()) screens_[thumb.Key] = std::move(thumb.Screen);
        if (!thumb.Picture.Empty()) {
            const int image = AddImage(thumb.Picture);
            imageOf_[thumb.Key] = image;
            if (thumb.Movie == Flash()) {
                LVFINDINFOW find{};
                find.flags = LVFI_PARAM;
                find.lParam = thumb.Key;
                const int index = ListView_FindItem(list_, -1, &find);
                if (index >= 0) {
                    LVITEMW item{};
                    item.mask = LVIF_IMAGE;
                    item.iItem = index;
                    item.iImage = image;
                    ListView_SetItem(list_, &item);
                }
            }
        }
        // The preview waited for this picture.
        if (previewWanted_ && !Flash() && !playing_) {
            const int i = Selected();
            if (i >= 0 && pictures_[i].Key == *previewWanted_ && screens_.count(*previewWanted_)) {
                const int before = i > 0 ? i - 1 : static_cast<int>(pictures_.size()) - 1;
                if (screens_.count(pictures_[before].Key) || before == i) Preview(previewStyle_);
            }
        }
    }

    struct BuildOutcome {
        fs::path Out;
        bool Installer = false;
        authoring::BuildResult Result;
        bool Cancelled = false;
        std::string Error;
    };

    std::vector<std::string> startInputs_;
    int dpi_ = 96;
    TileSize tile_;  // the list's tiles at this DPI
    HFONT font_ = nullptr;
    HWND list_ = nullptr, add_ = nullptr, up_ = nullptr, down_ = nullptr, remove_ = nullptr, sort_ = nullptr;
    HWND previewLabel_ = nullptr, play_ = nullptr, open_ = nullptr, save_ = nullptr;
    HWND build_ = nullptr, buildInstaller_ = nullptr, installNow_ = nullptr, progress_ = nullptr, status_ = nullptr;
    HWND cancelButton_ = nullptr;
    HIMAGELIST images_ = nullptr;
    std::unique_ptr<TPageControl> tabs_;
    std::unique_ptr<ShowPage> showPage_;
    std::unique_ptr<StylesPage> stylesPage_;
    std::unique_ptr<MusicPage> musicPage_;
    std::unique_ptr<FramePage> framePage_;
    ShowKind kind_ = ShowKind::Pictures;
    std::vector<Item> pictures_, movies_;
    std::map<uint32_t, int> imageOf_;
    std::map<uint32_t, Bitmap> screens_;  // each picture as the preview shows it
    std::unique_ptr<PreviewPane> pane_;
    std::unique_ptr<TPlayerControl> preview_;
    std::unique_ptr<FlashControl> flash_;
    std::minstd_rand styleDraw_{std::random_device{}()};
    bool refilling_ = false;
    std::optional<uint32_t> previewWanted_;  // the selected picture, whose preview waits for its picture
    int previewStyle_ = -1;
    int dragFrom_ = -1;
    int dropMark_ = -1;  // where the bar of a drag stands, or -1
    std::map<uint32_t, std::string> unreadable_;  // items whose file cannot be shown: why
    int pending_ = 0;  // thumbnails of this design size asked for and not come yet
    uint32_t lastKey_ = 0;
    uint32_t generation_ = 0;
    std::optional<authoring::DesignSize> shownDesign_ = authoring::DesignSize{};
    // "Play show"
    bool playing_ = false;
    int showIndex_ = 0;
    std::vector<fs::path> tracks_;
    size_t track_ = 0;
    std::unique_ptr<TMediaPlayer> music_;
    // The build
    bool closeAfterBuild_ = false;
    std::optional<fs::path> lastInstaller_;
    std::vector<fs::path> temporaries_;
    int builds_ = 0;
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
}  // namespace kv::studio

KV_UTF8_MAIN(kv::studio::RunStudio)
