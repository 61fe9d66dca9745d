#pragma once
// What a fill paints, composited through coverage into the target's rows: a solid
// colour (Paint.cpp), a gradient through its 256-entry ramp (PaintGradient.cpp), or a
// bitmap through its matrix (PaintBitmap.cpp). Set up once per fill (colour transform,
// ramp, inverse matrix, column tables), then asked row by row; the pixel kernels are in
// Blend.h.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "graphics/Geometry.h"
#include "movies/MovieGeometry.h"
#include "movies/PaintTypes.h"
#include "movies/Rasterizer.h"
#include "movies/Shape.h"

namespace kv::movies {

class Paint {
public:
    // Paints `fill` as DrawParams asks (colour transform, bitmaps, quality, ToPixels),
    // for target pixels inside `clip`. False when the fill paints nothing (no such
    // bitmap, a gradient without stops).
    bool Prepare(const FillStyle& fill, const DrawParams& params, const Rect& clip);
    // A solid colour (straight) under a colour transform.
    void PrepareSolid(Rgba color, const ColorTransform& colors, const Rect& clip);

    // Composites the spans of row y over `row` (the target's scan line, premultiplied
    // BGRA). `mask`, when set, is the coverage mask's row: coverage is multiplied by it.
    void Row(uint8_t* row, int y, const CoverageSpan* spans, size_t count, const uint8_t* mask);

    // The same into a layer that gathers a shape's fills before they go over the target,
    // with `sums` the coverage the layer holds at each pixel. Fills that share a pixel
    // (along the edge between neighbouring fills) add up there, so the shared edge
    // leaves no seam; where fills overlap, the later goes over. Indexed by target x.
    void LayerRow(uint32_t* layer, uint8_t* sums, int y, const CoverageSpan* spans, size_t count, const uint8_t* mask);

private:
    enum class Kind : uint8_t { Solid, Linear, Radial, Focal, BitmapAxis, BitmapAffine };
    // Pixels x .. x+len-1 of row y, at coverage covers[i] each (or `cover` when null).
    void Span(uint32_t* dst, int x, int y, int len, const uint8_t* covers, uint32_t cover);
    void Fetch(int x, int y, int len, uint32_t* out);
    void FetchGradient(int x, int y, int len, uint32_t* out);
    void FetchBitmapAxis(int x, int y, int len, uint32_t* out);
    void FetchBitmapAffine(int x, int y, int len, uint32_t* out);
    void Recolor(uint32_t* pixels, int len) const;
    bool PrepareGradient(const FillStyle& fill, const DrawParams& params);
    bool PrepareBitmap(const FillStyle& fill, const DrawParams& params, const Rect& clip);
    void BuildRamp(const Gradient& gradient, const ColorTransform& colors);
    void SetClip(const Rect& clip);

    Kind kind_ = Kind::Solid;
    uint32_t color_ = 0;  // Solid: premultiplied 0xAARRGGBB
    Matrix inverse_;      // target pixel -> gradient square or bitmap pixel
    Rect clip_;

    // Gradients
    uint32_t ramp_[256] = {};
    Gradient::Spread spread_ = Gradient::Spread::Pad;
    bool opaque_ = false;  // every pixel the paint gives is opaque (a gradient of opaque colours)
    float focal_ = 0;

    // Bitmaps
    const Bitmap* bitmap_ = nullptr;
    bool repeat_ = true, smooth_ = true;
    bool recolor_ = false;
    uint8_t channelMap_[4][256] = {};  // colour transform per channel (B, G, R, A), straight values
    // Axis-aligned: per target column (from clip_.Left), the source columns and weight.
    std::vector<int32_t> col0_, col1_;
    std::vector<uint16_t> colWeight_;
    std::vector<uint32_t> blended_;  // a source row blended between two rows
    int blendedRow0_ = -1, blendedRow1_ = -1, blendedWeight_ = -1;

    std::vector<uint32_t> pixels_;
    std::vector<uint8_t> covers_;
};

// Composites a layer's row (premultiplied, as LayerRow made it) over the target's row.
void CompositeLayer(uint8_t* row, const uint32_t* layer, int len);

}  // namespace kv::movies
