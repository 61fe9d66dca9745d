#pragma once
// What drawing a shape is given: where its coverage may go (a mask, a clip box), the
// bitmaps its fills name, its transforms. Below both the paints and the shape renderer.
#include <cstdint>
#include <vector>

#include "graphics/Bitmap.h"
#include "graphics/Geometry.h"
#include "movies/MovieGeometry.h"

namespace kv::movies {

// Coverage 0..255 a pixel, the size of the target: what a mask lets through.
class CoverageMask {
public:
    CoverageMask() = default;
    CoverageMask(int width, int height, uint8_t value = 0);
    int Width() const { return width_; }
    int Height() const { return height_; }
    uint8_t* Row(int y) { return cover_.data() + static_cast<size_t>(y) * static_cast<size_t>(width_); }
    const uint8_t* Row(int y) const { return cover_.data() + static_cast<size_t>(y) * static_cast<size_t>(width_); }
    // Each pixel multiplied by the other mask's (both the same size): a mask inside a mask.
    void Intersect(const CoverageMask& other);

private:
    int width_ = 0, height_ = 0;
    std::vector<uint8_t> cover_;
};

// The bitmaps a shape's bitmap fills name, by character id: decoded, premultiplied BGRA.
class BitmapSource {
public:
    virtual ~BitmapSource() = default;
    // Null when the id names no bitmap: such a fill paints nothing.
    virtual const Bitmap* Find(uint16_t id) const = 0;
};

struct DrawParams {
    Matrix ToPixels;                   // shape space (twips) to target pixels
    ColorTransform Colors;             // applied to every colour the shape paints
    const BitmapSource* Bitmaps = nullptr;
    const CoverageMask* Clip = nullptr;  // when set, coverage is multiplied by it
    Rect ClipBox;                      // target pixels drawn are limited to this (empty: the whole target)
    bool HighQuality = true;           // smoothed bitmap fills are bilinear; otherwise nearest
    float StageScale = 0;              // target pixels a stage twip: what lines that do not scale
                                       // with their shape are drawn at (0: as the shape scales)
};

}  // namespace kv::movies
