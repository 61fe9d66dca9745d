#pragma once
// The show window's walk of its package, and the music playlist made from what it
// extracted.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>

#include "package/SaverPackage.h"
#include "showcase/core/MusicPlaylist.h"

namespace kv {

// Walks the package with every record kind the show takes (ReadSaverPackage with
// kShowWindowPolicy) and makes the music playlist from the tracks extracted, with the
// settings' MusicCount. The first track counts as started at nowMs() taken right after
// the actions' StartMusic0 returned.
//
// Returns false, with no playlist, when the file holds no package. When the walk fails
// part-way the playlist is still made from the tracks extracted before the failing
// record, so that they keep playing in turn, and then the error passes on.
bool ReadShowPackage(const std::filesystem::path& programFile, const std::filesystem::path& tempFolder,
                     PackageActions actions, const std::function<int64_t()>& nowMs, PackageState& state,
                     std::optional<MusicPlaylist>& music);

}  // namespace kv
