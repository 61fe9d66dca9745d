#include "showcase/core/MusicPlaylist.h"

#include <algorithm>
#include <limits>
#include <system_error>
#include <utility>

namespace kv {
namespace {
constexpr int64_t kAtOnceWallMs = 1000;
}  // namespace

MusicPlaylist::MusicPlaylist(std::vector<std::filesystem::path> tracks, int32_t musicCount)
    : Tracks_(std::move(tracks)) {
    const int64_t listed = static_cast<int64_t>(std::min<size_t>(Tracks_.size(), std::numeric_limits<int32_t>::max()));
    Count_ = static_cast<int32_t>(std::clamp<int64_t>(musicCount, 0, listed));
}

void MusicPlaylist::Started(int64_t nowMs) { StartedMs_ = nowMs; }

MusicPlaylist::Action MusicPlaylist::OnNotify(bool stopped, int64_t position, int64_t length, int64_t nowMs) {
    Action action;
    if (Count_ == 0 || GaveUp_) return action;
    if (!stopped && position != length) {
        action.Kind = Action::Rearm;
        return action;
    }

    // The play that just ended: at once, or really played?
    bool atOnce = false;
    if (StartedMs_) {
        const int64_t elapsed = nowMs - *StartedMs_;
        atOnce = elapsed < kAtOnceWallMs && (length <= 0 || elapsed < length / 2);
    }
    EndedAtOnce_ = atOnce ? EndedAtOnce_ + 1 : 0;
    if (EndedAtOnce_ >= Count_) {
        GaveUp_ = true;
        return action;
    }

    if (CurrentTrack_ >= Count_ - 1) CurrentTrack_ = -1;
    ++CurrentTrack_;

    std::error_code ec;
    action.Kind = Action::Play;
    action.Track = static_cast<size_t>(CurrentTrack_);
    action.FileMissing = !std::filesystem::exists(Tracks_[action.Track], ec);
    StartedMs_ = nowMs;
    return action;
}

}  // namespace kv
