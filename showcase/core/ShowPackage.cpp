#include "showcase/core/ShowPackage.h"

#include <utility>

namespace kv {

bool ReadShowPackage(const std::filesystem::path& programFile, const std::filesystem::path& tempFolder,
                     PackageActions actions, const std::function<int64_t()>& nowMs, PackageState& state,
                     std::optional<MusicPlaylist>& music) {
    std::optional<int64_t> startedMs;
    if (actions.StartMusic0) {
        actions.StartMusic0 = [start = std::move(actions.StartMusic0), &startedMs,
                               &nowMs](const std::filesystem::path& track) {
            start(track);
            startedMs = nowMs();
        };
    }
    auto makePlaylist = [&] {
        music.emplace(state.MusicPlaylist, state.Settings.MusicCount);
        if (startedMs && !state.MusicPlaylist.empty()) music->Started(*startedMs);
    };

    bool found = false;
    try {
        found = ReadSaverPackage(programFile, tempFolder, kShowWindowPolicy, actions, state);
    } catch (...) {
        makePlaylist();
        throw;
    }
    if (found) makePlaylist();
    return found;
}

}  // namespace kv
