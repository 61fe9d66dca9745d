#include "movies/PaintTypes.h"

#include <algorithm>

#include "common/Error.h"

namespace kv::movies {

CoverageMask::CoverageMask(int width, int height, uint8_t value) {
    if (width < 0 || height < 0) throw Error(Format("Invalid mask size %dx%d", width, height));
    width_ = width;
    height_ = height;
    cover_.assign(static_cast<size_t>(width) * static_cast<size_t>(height), value);
}

void CoverageMask::Intersect(const CoverageMask& other) {
    const int w = std::min(width_, other.width_), h = std::min(height_, other.height_);
    for (int y = 0; y < height_; ++y) {
        uint8_t* row = Row(y);
        if (y >= h) {
            std::fill_n(row, width_, 0);
            continue;
        }
        const uint8_t* o = other.Row(y);
        for (int x = 0; x < w; ++x) {
            const uint32_t t = static_cast<uint32_t>(row[x]) * o[x] + 128;
            row[x] = static_cast<uint8_t>((t + (t >> 8)) >> 8);
        }
        std::fill(row + w, row + width_, 0);
    }
}

}  // namespace kv::movies
