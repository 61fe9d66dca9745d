#include "studio/ShowPage.h"

#include <commctrl.h>

#include <tuple>

#include "common/Error.h"
#include "framework/Win.h"
#include "showcase/core/ConfigRules.h"
#include "studio/FileDialogs.h"

namespace kv::studio {
namespace {

enum : int {
    IdPictures = 200,
    IdFlash,
    IdInterval,
    IdIntervalSpin,
    IdQuit,
    IdDesign,
    IdKeepFiles,
    IdMovie,
    IdBrowseMovie,
    IdClearMovie,
};

// The quit box's entries, in the order of the values (as the configuration dialog shows
// them); a new show quits on any input.
constexpr authoring::QuitMode kQuitModes[] = {authoring::QuitMode::MouseMove, authoring::QuitMode::Click,
                                              authoring::QuitMode::Key, authoring::QuitMode::Any,
                                              authoring::QuitMode::None};
constexpr int kAnyInput = 3;

}  // namespace

void ShowPage::CreateControls() {
    pictures_ = Button(L"&Pictures with transitions", IdPictures, BS_AUTORADIOBUTTON | WS_GROUP);
    flash_ = Button(L"&Flash movies", IdFlash, BS_AUTORADIOBUTTON);
    SendMessageW(pictures_, BM_SETCHECK, BST_CHECKED, 0);

    intervalLabel_ = Label(L"&Interval (seconds):");
    interval_ = Make(L"EDIT", L"8", WS_TABSTOP | WS_GROUP | ES_NUMBER | ES_AUTOHSCROLL, IdInterval, WS_EX_CLIENTEDGE);
    spin_ = Make(UPDOWN_CLASSW, L"", UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS | UDS_NOTHOUSANDS, IdIntervalSpin);
    SendMessageW(spin_, UDM_SETBUDDY, reinterpret_cast<WPARAM>(interval_), 0);
    SendMessageW(spin_, UDM_SETRANGE32, 1, authoring::kMaxInterval);
    SendMessageW(spin_, UDM_SETPOS32, 0, 8);

    quitLabel_ = Label(L"&Quit on:");
    quit_ = Make(WC_COMBOBOXW, L"", WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, IdQuit);
    for (const char* text : QuitModeCaptions)
        SendMessageW(quit_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Widen(text).c_str()));
    SendMessageW(quit_, CB_SETCURSEL, kAnyInput, 0);

    designLabel_ = Label(L"&Design size:");
    design_ = Make(WC_COMBOBOXW, L"", WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWN | CBS_AUTOHSCROLL, IdDesign);
    // The screen, or one of the sizes the configuration dialog offers (any other size may
    // be typed).
    SendMessageW(design_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"The screen"));
    for (const Resolution& r : ResolutionTable) {
        const std::wstring text = std::to_wstring(r.Width) + L"x" + std::to_wstring(r.Height);
        SendMessageW(design_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }
    SendMessageW(design_, CB_SETCURSEL, 0, 0);

    keepFiles_ = Button(L"&Keep JPEG files as they are (no resizing)", IdKeepFiles, BS_AUTOCHECKBOX);

    movieLabel_ = Label(L"Player &movie (Flash shows, optional):");
    movie_ = Make(L"EDIT", L"", WS_TABSTOP | ES_READONLY | ES_AUTOHSCROLL, IdMovie, WS_EX_CLIENTEDGE);
    browseMovie_ = Button(L"Choose\u2026", IdBrowseMovie);
    clearMovie_ = Button(L"Clear", IdClearMovie);
    UpdatePlayerMovie();
}

void ShowPage::Arrange(int width, int) {
    if (!pictures_) return;
    const int m = S(10), lh = S(20), w = width - 2 * m;
    int y = m;
    MoveWindow(pictures_, m, y, w, lh, TRUE);
    MoveWindow(flash_, m, y + lh + S(2), w, lh, TRUE);
    y += 2 * lh + S(12);
    const int half = (w - S(10)) / 2;
    MoveWindow(intervalLabel_, m, y, half, lh, TRUE);
    MoveWindow(quitLabel_, m + half + S(10), y, half, lh, TRUE);
    y += lh + S(2);
    MoveWindow(interval_, m, y, half, S(24), TRUE);
    SendMessageW(spin_, UDM_SETBUDDY, reinterpret_cast<WPARAM>(interval_), 0);
    MoveWindow(quit_, m + half + S(10), y, half, S(200), TRUE);
    y += S(24) + S(10);
    MoveWindow(designLabel_, m, y, w, lh, TRUE);
    y += lh + S(2);
    MoveWindow(design_, m, y, half, S(200), TRUE);
    y += S(24) + S(10);
    MoveWindow(keepFiles_, m, y, w, lh, TRUE);
    y += lh + S(12);
    MoveWindow(movieLabel_, m, y, w, lh, TRUE);
    y += lh + S(2);
    const int bw = S(76);
    MoveWindow(movie_, m, y, w - 2 * (bw + S(6)), S(24), TRUE);
    MoveWindow(browseMovie_, m + w - 2 * bw - S(6), y, bw, S(24), TRUE);
    MoveWindow(clearMovie_, m + w - bw, y, bw, S(24), TRUE);
}

bool ShowPage::Command(int id, int code, HWND) {
    switch (id) {
        case IdPictures:
        case IdFlash:
            if (code == BN_CLICKED) {
                UpdatePlayerMovie();
                if (OnKindChanged) OnKindChanged();
            }
            return true;
        case IdDesign:
            if ((code == CBN_SELCHANGE || code == CBN_KILLFOCUS) && OnDesignChanged) {
                // The new selection is in the box's text only after this notification.
                PostMessageW(Handle(), WM_COMMAND, MAKEWPARAM(IdDesign, 0xFFFF), reinterpret_cast<LPARAM>(design_));
            } else if (code == 0xFFFF && OnDesignChanged) {
                OnDesignChanged();
            }
            return true;
        case IdBrowseMovie:
            if (auto file = AskOpenFile(GetAncestor(Handle(), GA_ROOT), L"Flash movies (*.swf)\0*.swf\0All files\0*.*\0")) {
                playerMovie_ = *file;
                UpdatePlayerMovie();
            }
            return true;
        case IdClearMovie:
            playerMovie_.reset();
            UpdatePlayerMovie();
            return true;
        default: return false;
    }
}

void ShowPage::UpdatePlayerMovie() {
    SetWindowTextW(movie_, playerMovie_ ? playerMovie_->filename().wstring().c_str() : L"(the built-in player)");
    const bool flash = Kind() == authoring::ShowKind::Flash;
    for (HWND h : {movieLabel_, movie_, browseMovie_}) EnableWindow(h, flash);
    EnableWindow(clearMovie_, flash && playerMovie_.has_value());
    for (HWND h : {interval_, spin_, intervalLabel_, designLabel_, design_, keepFiles_}) EnableWindow(h, !flash);
}

authoring::ShowKind ShowPage::Kind() const {
    return SendMessageW(flash_, BM_GETCHECK, 0, 0) == BST_CHECKED ? authoring::ShowKind::Flash
                                                                  : authoring::ShowKind::Pictures;
}

std::optional<authoring::DesignSize> ShowPage::Design() const {
    const std::string text = Narrow(WindowText(design_));
    authoring::DesignSize d;
    if (text.empty() || text == "The screen") return d;
    const auto size = authoring::SizeFromText(text);
    if (!size) return std::nullopt;
    d.Screen = false;
    std::tie(d.Width, d.Height) = *size;
    return d;
}

std::optional<int> ShowPage::Interval() const {
    BOOL failed = FALSE;
    const int interval = static_cast<int>(SendMessageW(spin_, UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(&failed)));
    if (failed) return std::nullopt;
    return interval;
}

void ShowPage::Load(const authoring::Project& p) {
    SendMessageW(pictures_, BM_SETCHECK, p.Kind == authoring::ShowKind::Pictures ? BST_CHECKED : BST_UNCHECKED, 0);
    SendMessageW(flash_, BM_SETCHECK, p.Kind == authoring::ShowKind::Flash ? BST_CHECKED : BST_UNCHECKED, 0);
    SendMessageW(spin_, UDM_SETPOS32, 0, p.IntervalSeconds);
    for (int i = 0; i < 5; ++i)
        if (kQuitModes[i] == p.Quit) SendMessageW(quit_, CB_SETCURSEL, i, 0);
    const std::wstring design =
        p.Design.Screen ? L"The screen" : std::to_wstring(p.Design.Width) + L"x" + std::to_wstring(p.Design.Height);
    SetWindowTextW(design_, design.c_str());
    SendMessageW(keepFiles_, BM_SETCHECK, p.NoResize ? BST_CHECKED : BST_UNCHECKED, 0);
    playerMovie_ = p.PlayerMovie;
    UpdatePlayerMovie();
}

void ShowPage::Store(authoring::Project& p) const {
    p.Kind = Kind();
    const auto interval = Interval();
    if (!interval)
        throw Error("The interval must be a whole number of seconds from 1 to " + std::to_string(authoring::kMaxInterval) +
                    ".");
    p.IntervalSeconds = *interval;
    const auto q = SendMessageW(quit_, CB_GETCURSEL, 0, 0);
    p.Quit = kQuitModes[q >= 0 && q < 5 ? q : kAnyInput];
    const auto d = Design();
    if (!d)
        throw Error("The design size is the screen or a size like 1024x768 (sides 1 to " +
                    std::to_string(authoring::kMaxDesignSide) + ").");
    p.Design = *d;
    p.NoResize = SendMessageW(keepFiles_, BM_GETCHECK, 0, 0) == BST_CHECKED;
    p.PlayerMovie = p.Kind == authoring::ShowKind::Flash ? playerMovie_ : std::nullopt;
}

void ShowPage::SetBusy(bool busy) {
    for (HWND h : {pictures_, flash_, quit_, quitLabel_}) EnableWindow(h, !busy);
    if (busy) {
        for (HWND h : {interval_, spin_, intervalLabel_, quitLabel_, design_, designLabel_, keepFiles_, movieLabel_, movie_,
                       browseMovie_, clearMovie_})
            EnableWindow(h, false);
    } else {
        UpdatePlayerMovie();
    }
}

}  // namespace kv::studio
