#include "studio/MusicPage.h"

#include <algorithm>

#include "studio/FileDialogs.h"

namespace kv::studio {
namespace {

enum : int { IdTracks = 400, IdAddMusic, IdRemoveMusic };

}  // namespace

void MusicPage::CreateControls() {
    list_ = Make(L"LISTBOX", L"", WS_TABSTOP | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT, IdTracks,
                 WS_EX_CLIENTEDGE);
    add_ = Button(L"Add &music\u2026", IdAddMusic);
    remove_ = Button(L"Remove trac&k", IdRemoveMusic);
}

void MusicPage::Arrange(int width, int height) {
    if (!list_) return;
    const int m = S(10), bh = S(26), bw = S(110);
    MoveWindow(list_, m, m, width - 2 * m, std::max(height - 3 * m - bh, S(40)), TRUE);
    MoveWindow(add_, m, height - m - bh, bw, bh, TRUE);
    MoveWindow(remove_, m + bw + S(6), height - m - bh, bw, bh, TRUE);
}

bool MusicPage::Command(int id, int code, HWND) {
    if (id == IdAddMusic) {
        const auto files = AskOpenFiles(GetAncestor(Handle(), GA_ROOT),
                                        L"Music (*.mp3;*.wav;*.wma;*.mid)\0*.mp3;*.wav;*.wma;*.mid;*.midi\0All files\0*.*\0");
        tracks_.insert(tracks_.end(), files.begin(), files.end());
        Refill(static_cast<int>(tracks_.size()) - 1);
        return true;
    }
    if (id == IdRemoveMusic) {
        const int i = static_cast<int>(SendMessageW(list_, LB_GETCURSEL, 0, 0));
        if (i < 0 || i >= static_cast<int>(tracks_.size())) return true;
        tracks_.erase(tracks_.begin() + i);
        Refill(std::min(i, static_cast<int>(tracks_.size()) - 1));
        return true;
    }
    return id == IdTracks;
}

void MusicPage::Refill(int select) {
    SendMessageW(list_, LB_RESETCONTENT, 0, 0);
    for (const auto& t : tracks_) SendMessageW(list_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t.filename().c_str()));
    if (select >= 0) SendMessageW(list_, LB_SETCURSEL, select, 0);
    EnableWindow(remove_, !tracks_.empty());
}

void MusicPage::Load(const authoring::Project& p) {
    tracks_ = p.Music;
    Refill(tracks_.empty() ? -1 : 0);
}

void MusicPage::Store(authoring::Project& p) const { p.Music = tracks_; }

void MusicPage::SetBusy(bool busy) {
    for (HWND h : {list_, add_}) EnableWindow(h, !busy);
    EnableWindow(remove_, !busy && !tracks_.empty());
}

}  // namespace kv::studio
