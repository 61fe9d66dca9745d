#include "studio/MusicPage.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdio>

#include "authoring/Inputs.h"
#include "common/Error.h"
#include "framework/Win.h"
#include "studio/FileDialogs.h"

namespace kv::studio {
namespace {

enum : int { IdTracks = 400, IdAddMusic, IdRemoveMusic, IdMusicUp, IdMusicDown, IdPlayTrack, IdMusicNote };

// A length read: lParam owns a MeasuredTrack; 0 when the thread has read them all.
constexpr UINT kMeasuredMessage = WM_APP + 41;

struct MeasuredTrack {
    std::filesystem::path File;
    long long Length;
};
constexpr wchar_t kPlayText[] = L"P&lay";
constexpr wchar_t kStopText[] = L"Stop";

// "m:ss", or "h:mm:ss" from an hour on.
std::wstring Clock(long long ms) {
    const long long s = ms / 1000;
    wchar_t text[32];
    if (s >= 3600)
        swprintf(text, 32, L"%lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
    else
        swprintf(text, 32, L"%lld:%02lld", s / 60, s % 60);
    return text;
}

}  // namespace

MusicPage::MusicPage(TPageControl* tabs, const PageLook& look) : StudioPage(tabs, "Music", look) {}

MusicPage::~MusicPage() { StopMeasuring(); }

void MusicPage::CreateControls() {
    list_ = Make(WC_LISTVIEWW, L"",
                 WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_NOSORTHEADER, IdTracks,
                 WS_EX_CLIENTEDGE);
    ListView_SetExtendedListViewStyle(list_, LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER);
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
    column.pszText = const_cast<wchar_t*>(L"Track");
    column.cx = S(160);
    column.fmt = LVCFMT_LEFT;
    ListView_InsertColumn(list_, 0, &column);
    column.pszText = const_cast<wchar_t*>(L"Length");
    column.cx = S(56);
    column.fmt = LVCFMT_RIGHT;
    ListView_InsertColumn(list_, 1, &column);
    add_ = Button(L"Add &music\u2026", IdAddMusic);
    remove_ = Button(L"Remove", IdRemoveMusic);
    // Remove has no access key (Delete in the list removes); the window's own commands
    // hold its letters.
    up_ = Button(L"Move u&p", IdMusicUp);
    down_ = Button(L"Move dow&n", IdMusicDown);
    play_ = Button(kPlayText, IdPlayTrack);
    note_ = Make(L"STATIC", L"The tracks play one after another under the show, in this order.",
                 SS_LEFT | SS_NOPREFIX, IdMusicNote);
    UpdateButtons();
}

void MusicPage::Arrange(int width, int height) {
    if (!list_) return;
    // The list on the left with the note under it; the commands in a column on the right,
    // Play at the foot of the list.
    const int m = S(10), gap = S(6), bh = S(26), bw = S(96), lh = S(30);  // the note: two lines
    const int listW = std::max(width - 2 * m - gap - bw, S(60));
    const int listH = std::max(height - 2 * m - gap - lh, S(60));
    MoveWindow(list_, m, m, listW, listH, TRUE);
    MoveWindow(note_, m, m + listH + gap, width - 2 * m, lh, TRUE);
    const int x = m + listW + gap;
    int y = m;
    for (HWND b : {add_, remove_, up_, down_}) {
        MoveWindow(b, x, y, bw, bh, TRUE);
        y += bh + gap;
    }
    MoveWindow(play_, x, std::max(m + listH - bh, y + gap), bw, bh, TRUE);
    // The name takes the room the length leaves.
    const int lengthW = S(56);
    ListView_SetColumnWidth(list_, 1, lengthW);
    ListView_SetColumnWidth(list_, 0, std::max(listW - lengthW - GetSystemMetrics(SM_CXVSCROLL) - S(4), S(60)));
}

int MusicPage::Selected() const { return list_ ? ListView_GetNextItem(list_, -1, LVNI_SELECTED) : -1; }

void MusicPage::Refill(int select) {
    SendMessageW(list_, WM_SETREDRAW, FALSE, 0);
    ListView_DeleteAllItems(list_);
    for (size_t i = 0; i < tracks_.size(); ++i) {
        const Track& t = tracks_[i];
        std::wstring name = t.File.filename().wstring();
        LVITEMW item{};
        item.mask = LVIF_TEXT;
        item.iItem = static_cast<int>(i);
        item.pszText = name.data();
        ListView_InsertItem(list_, &item);
        std::wstring length = t.Length >= 0 ? Clock(t.Length) : t.Length == kUnreadable ? L"?" : L"";
        ListView_SetItemText(list_, static_cast<int>(i), 1, length.data());
    }
    if (select >= 0 && select < static_cast<int>(tracks_.size())) {
        ListView_SetItemState(list_, select, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        ListView_EnsureVisible(list_, select, FALSE);
    }
    SendMessageW(list_, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list_, nullptr, TRUE);
    UpdateButtons();
    StartMeasuring();
}

void MusicPage::UpdateButtons() {
    if (!list_) return;
    // Disabling the control under the keyboard focus leaves no focus at all: it goes to
    // the list instead.
    HWND focus = GetFocus();
    const int sel = Selected();
    const int n = static_cast<int>(tracks_.size());
    const bool idle = !busy_;
    EnableWindow(list_, idle);
    EnableWindow(add_, idle);
    EnableWindow(remove_, idle && sel >= 0);
    EnableWindow(up_, idle && sel > 0);
    EnableWindow(down_, idle && sel >= 0 && sel + 1 < n);
    EnableWindow(play_, idle && ((player_ && player_->IsOpen()) || sel >= 0));
    if (idle && focus && !IsWindowEnabled(focus) && GetParent(focus) == Handle()) ::SetFocus(list_);
}

void MusicPage::Say(const std::wstring& text) { SetWindowTextW(note_, text.c_str()); }

void MusicPage::SayCount() { Say(std::to_wstring(tracks_.size()) + (tracks_.size() == 1 ? L" track." : L" tracks.")); }

void MusicPage::AddTracks() {
    const auto files = AskOpenFiles(GetAncestor(Handle(), GA_ROOT),
                                    L"Music (*.mp3;*.wav;*.wma;*.mid)\0*.mp3;*.wav;*.wma;*.mid;*.midi\0"
                                    L"All files\0*.*\0");
    if (files.empty()) return;
    std::wstring refused;
    size_t added = 0, over = 0;
    for (const auto& file : files) {
        try {
            authoring::MediaExtension(file);  // the show opens the track by its extension
        } catch (const Error& e) {
            if (refused.empty()) refused = ShortMessage(e, file) + L".";
            continue;
        }
        if (tracks_.size() >= static_cast<size_t>(authoring::kMaxMusic)) {
            ++over;
            continue;
        }
        tracks_.push_back({file, kUnknown});
        ++added;
    }
    if (added) Refill(static_cast<int>(tracks_.size()) - 1);
    if (over)
        Say(L"A show plays at most " + std::to_wstring(authoring::kMaxMusic) + L" tracks: " + std::to_wstring(over) +
            (over == 1 ? L" track was" : L" tracks were") + L" not added.");
    else if (!refused.empty())
        Say(L"Not added: " + refused);
    else
        SayCount();
    Changed();
}

void MusicPage::RemoveTrack() {
    const int i = Selected();
    if (i < 0 || i >= static_cast<int>(tracks_.size())) return;
    if (player_ && player_->IsOpen() && playing_ == tracks_[i].File) StopPlaying();
    tracks_.erase(tracks_.begin() + i);
    Refill(std::min(i, static_cast<int>(tracks_.size()) - 1));
    SayCount();
    Changed();
}

void MusicPage::MoveTrack(int by) {
    const int i = Selected(), to = i + by;
    const int n = static_cast<int>(tracks_.size());
    if (i < 0 || i >= n || to < 0 || to >= n) return;
    std::swap(tracks_[i], tracks_[to]);
    Refill(to);
    Changed();
}

void MusicPage::MakePlayer() {
    if (player_) return;
    player_ = std::make_unique<TMediaPlayer>();
    player_->OnNotify = [this] { PlayEnded(); };
}

void MusicPage::PlayOrStop() {
    if (player_ && player_->IsOpen()) {
        StopPlaying();
        return;
    }
    const int i = Selected();
    if (i < 0 || i >= static_cast<int>(tracks_.size())) return;
    MakePlayer();
    const Track& track = tracks_[i];
    player_->FileName = track.File.wstring();
    try {
        player_->Open();
        player_->Play();
    } catch (const std::exception& e) {
        player_->Close();
        Say(L"Cannot play " + track.File.filename().wstring() + L": " + Widen(e.what()));
        UpdateButtons();
        return;
    }
    playing_ = track.File;
    SetWindowTextW(play_, kStopText);
    Say(L"Playing " + playing_.filename().wstring() + L"\u2026");
    UpdateButtons();
}

// The player reports the end of every play command; the track has ended when the open
// device no longer plays (a notice from a device closed before is no concern).
void MusicPage::PlayEnded() {
    if (!player_ || !player_->IsOpen()) return;
    long long position = 0, length = 0;
    try {
        if (player_->Mode() == TMediaPlayer::TMPModes::mpPlaying) return;
        position = player_->Position();
        length = player_->Length();
    } catch (const std::exception&) {
    }
    const std::wstring name = playing_.filename().wstring();
    StopPlaying();
    // A track that ends well before its length could not be played through: a machine
    // without sound output ends every play at once.
    if (length > 0 && position + 1000 < length)
        Say(name + L" stopped at " + Clock(position) + L" of " + Clock(length) +
            L": this computer may have no sound output.");
    else
        Say(name + L" played to its end.");
}

void MusicPage::StopPlaying() {
    if (player_) player_->Close();
    playing_.clear();
    if (play_) SetWindowTextW(play_, kPlayText);
    UpdateButtons();
}

void MusicPage::StartMeasuring() {
    if (measurer_.joinable()) return;  // it starts again for what is left when it ends
    std::vector<std::filesystem::path> files;
    for (const Track& t : tracks_)
        if (t.Length == kUnknown && std::find(files.begin(), files.end(), t.File) == files.end())
            files.push_back(t.File);
    if (files.empty()) return;
    MakePlayer();  // the player's first making registers its window class, here
    stopMeasuring_ = false;
    HWND page = Handle();
    measurer_ = std::thread([this, page, files = std::move(files)] {
        for (const auto& file : files) {
            if (stopMeasuring_) break;
            long long length = kUnreadable;
            try {
                TMediaPlayer reader;
                reader.FileName = file.wstring();
                reader.Open();
                length = std::max(reader.Length(), 0LL);
            } catch (const std::exception&) {
            }
            auto* measured = new MeasuredTrack{file, length};
            if (!PostMessageW(page, kMeasuredMessage, 0, reinterpret_cast<LPARAM>(measured))) delete measured;
        }
        PostMessageW(page, kMeasuredMessage, 0, 0);
    });
}

void MusicPage::StopMeasuring() {
    stopMeasuring_ = true;
    if (measurer_.joinable()) measurer_.join();
    // What it posted and the page has not taken yet.
    MSG msg;
    while (Handle() && PeekMessageW(&msg, Handle(), kMeasuredMessage, kMeasuredMessage, PM_REMOVE))
        delete reinterpret_cast<MeasuredTrack*>(msg.lParam);
}

void MusicPage::Measured(const std::filesystem::path& file, long long length) {
    for (size_t i = 0; i < tracks_.size(); ++i) {
        Track& t = tracks_[i];
        if (t.File != file || t.Length != kUnknown) continue;
        t.Length = length;
        std::wstring text = length >= 0 ? Clock(length) : L"?";
        ListView_SetItemText(list_, static_cast<int>(i), 1, text.data());
    }
}

bool MusicPage::Command(int id, int code, HWND) {
    if (code != BN_CLICKED) return false;
    switch (id) {
        case IdAddMusic: AddTracks(); return true;
        case IdRemoveMusic: RemoveTrack(); return true;
        case IdMusicUp: MoveTrack(-1); return true;
        case IdMusicDown: MoveTrack(1); return true;
        case IdPlayTrack: PlayOrStop(); return true;
        default: return false;
    }
}

bool MusicPage::Notify(NMHDR* header, LRESULT& result) {
    if (header->hwndFrom != list_) return false;
    switch (header->code) {
        case LVN_ITEMCHANGED: UpdateButtons(); break;
        case NM_DBLCLK:
            if (Selected() >= 0 && !busy_) {
                if (player_ && player_->IsOpen()) StopPlaying();
                PlayOrStop();
            }
            break;
        case LVN_KEYDOWN:
            if (reinterpret_cast<NMLVKEYDOWN*>(header)->wVKey == VK_DELETE && !busy_) RemoveTrack();
            break;
        default: return false;
    }
    result = 0;
    return true;
}

bool MusicPage::PageMessage(UINT msg, WPARAM, LPARAM lParam, LRESULT& result) {
    if (msg == kMeasuredMessage) {
        if (lParam) {
            std::unique_ptr<MeasuredTrack> measured(reinterpret_cast<MeasuredTrack*>(lParam));
            Measured(measured->File, measured->Length);
        } else {
            if (measurer_.joinable()) measurer_.join();
            StartMeasuring();
        }
        result = 0;
        return true;
    }
    if (msg == WM_DESTROY) {
        StopMeasuring();
        if (player_) player_->Close();
    }
    return false;
}

void MusicPage::Load(const authoring::Project& p) {
    StopPlaying();
    StopMeasuring();
    tracks_.clear();
    for (const auto& file : p.Music) tracks_.push_back({file, kUnknown});
    Refill(tracks_.empty() ? -1 : 0);
    if (tracks_.size() > static_cast<size_t>(authoring::kMaxMusic))
        Say(L"A show plays at most " + std::to_wstring(authoring::kMaxMusic) + L" tracks; this project has " +
            std::to_wstring(tracks_.size()) + L".");
    else
        Say(L"The tracks play one after another under the show, in this order.");
}

void MusicPage::Store(authoring::Project& p) const {
    p.Music.clear();
    for (const auto& t : tracks_) p.Music.push_back(t.File);
}

void MusicPage::SetBusy(bool busy) {
    if (busy && !busy_) StopPlaying();
    busy_ = busy;
    UpdateButtons();
}

}  // namespace kv::studio
