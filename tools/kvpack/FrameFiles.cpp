#include "tools/kvpack/FrameFiles.h"

#include "common/Error.h"
#include "common/Files.h"
#include "graphics/Canvas.h"
#include "graphics/Png.h"

namespace fs = std::filesystem;

namespace kvpack {

FrameFolder::FrameFolder(const fs::path& dir) : dir_(dir) {
    std::error_code ec;
    if (!fs::is_directory(dir_, ec)) {
        if (fs::exists(dir_, ec)) throw kv::Error("--out: '" + kv::PathToUtf8(dir_) + "' is not a folder");
        if (!fs::create_directories(dir_, ec) || ec)
            throw kv::Error(kv::Format("Cannot create folder %s", kv::PathToUtf8(dir_).c_str()));
        created_ = true;
    }
}

FrameFolder::~FrameFolder() {
    if (committed_) return;
    std::error_code ec;
    for (const auto& f : files_) fs::remove(f.first, ec);
    if (created_) fs::remove(dir_, ec);
}

void FrameFolder::Add(const std::string& name, const kv::Bitmap& frame) {
    files_.emplace_back(dir_ / kv::PathFromUtf8("." + name + ".part"), dir_ / kv::PathFromUtf8(name));
    kv::WriteFileBytes(files_.back().first, kv::EncodePng(frame));
}

void FrameFolder::Commit() {
    for (const auto& [partial, final] : files_) {
        std::error_code ec;
        fs::rename(partial, final, ec);
        if (ec) throw kv::Error(kv::Format("Cannot create file %s", kv::PathToUtf8(final).c_str()));
    }
    committed_ = true;
}

namespace {
// Digits 0-9 in a 3x5 grid, one row per 3 bits (high bit on the left).
constexpr uint8_t kDigits[10][5] = {
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7}, {5, 5, 7, 1, 1},
    {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 1, 1}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7},
};
}  // namespace

void DrawNumber(kv::Bitmap& target, int x, int y, uint64_t value, uint32_t colour) {
    constexpr int s = kNumberScale;
    for (char ch : std::to_string(value)) {
        const uint8_t* glyph = kDigits[ch - '0'];
        for (int row = 0; row < 5; ++row)
            for (int col = 0; col < 3; ++col)
                if (glyph[row] & (4 >> col))
                    target.Canvas().FillRect({x + col * s, y + row * s, x + (col + 1) * s, y + (row + 1) * s}, colour);
        x += 4 * s;
    }
}

}  // namespace kvpack
