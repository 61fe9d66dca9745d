#pragma once
// Drawing a movie's shapes into a bitmap: anti-aliased, with the two-sided edge model
// (each edge bounds the fill on its left and the fill on its right), gradient and bitmap
// fills through their matrices, lines with their widths, caps and joins, colour
// transforms, and masks.
//
// Target pixels are premultiplied B, G, R, A (graphics/Bitmap.h byte order); shapes are
// composited over what is there ("source over").
#include <cstdint>
#include <vector>

#include "graphics/Bitmap.h"
#include "graphics/Geometry.h"
#include "movies/MovieGeometry.h"
#include "movies/Shape.h"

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
};

// Draws the shape's fills, then its lines, over the target.
void DrawShape(Bitmap& target, const Shape& shape, const DrawParams& params);

// Adds the shape's covered area (fills and lines, colours ignored) to the mask: each
// pixel becomes the larger of its coverage and the shape's.
void DrawShapeToMask(CoverageMask& mask, const Shape& shape, const Matrix& toPixels);

}  // namespace kv::movies
