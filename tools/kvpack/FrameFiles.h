#pragma once
// What the commands that write many pictures share: a folder of frame files that appear
// all together or not at all, and small numbers drawn into a picture (contact-sheet labels).
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "graphics/Bitmap.h"

namespace kvpack {

// Frames are written under temporary names and renamed into place only when the whole
// run has succeeded (Commit); otherwise they are removed, with the folder if this run
// made it.
class FrameFolder {
public:
    explicit FrameFolder(const std::filesystem::path& dir);
    ~FrameFolder();
    FrameFolder(const FrameFolder&) = delete;
    FrameFolder& operator=(const FrameFolder&) = delete;

    // Writes the frame as a PNG named `name` in the folder (in place at Commit).
    void Add(const std::string& name, const kv::Bitmap& frame);
    void Commit();
    size_t Count() const { return files_.size(); }

private:
    std::filesystem::path dir_;
    std::vector<std::pair<std::filesystem::path, std::filesystem::path>> files_;  // partial, final
    bool created_ = false;
    bool committed_ = false;
};

// The decimal digits of value, 3x5 cells of `scale` pixels each, from (x, y).
inline constexpr int kNumberScale = 2;
inline constexpr int kNumberHeight = 5 * kNumberScale;
void DrawNumber(kv::Bitmap& target, int x, int y, uint64_t value, uint32_t colour);

}  // namespace kvpack
