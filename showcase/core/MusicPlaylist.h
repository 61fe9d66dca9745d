#pragma once
// The show's music: the packaged tracks played in turn, and when to stop trying.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace kv {

// Plays the tracks in order, wrapping, one notification at a time. Only the first
// min(musicCount, tracks.size()) tracks take part: a count above the list never indexes
// past it.
//
// Without sound output a play command ends at once, which would have the playlist reopen
// track after track without pause. A play that ends under 1 s after it started and
// under half of its length (or of no length at all) counts as ended at once; once a whole
// round of the playlist has ended at once in a row, the playlist stops for good. A track
// that really played resets the count.
class MusicPlaylist {
public:
    MusicPlaylist(std::vector<std::filesystem::path> tracks, int32_t musicCount);

    struct Action {
        enum Kind { Nothing, Rearm, Play } Kind = Nothing;
        size_t Track = 0;          // Play: the entry to open and play (then re-arm)
        bool FileMissing = false;  // Play: the file is missing: show "load music error" first
    };

    // The current track (the first one, from the package walk) was started at nowMs.
    void Started(int64_t nowMs);
    // A completion notification. position and length in milliseconds; nowMs any
    // monotonic clock in milliseconds. A Play action counts the track as started at nowMs.
    Action OnNotify(bool stopped, int64_t position, int64_t length, int64_t nowMs);

    int32_t CurrentTrack() const { return CurrentTrack_; }
    // True once a whole round ended at once: no further track is played.
    bool GaveUp() const { return GaveUp_; }
    const std::vector<std::filesystem::path>& Tracks() const { return Tracks_; }

private:
    std::vector<std::filesystem::path> Tracks_;
    int32_t Count_ = 0;  // tracks that take part
    int32_t CurrentTrack_ = 0;
    std::optional<int64_t> StartedMs_;
    int32_t EndedAtOnce_ = 0;  // plays in a row that ended at once
    bool GaveUp_ = false;
};

}  // namespace kv
