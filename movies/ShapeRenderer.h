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
#include "movies/PaintTypes.h"
#include "movies/Shape.h"

namespace kv::movies {

// Draws the shape's fills, then its lines, over the target.
void DrawShape(Bitmap& target, const Shape& shape, const DrawParams& params);

// Adds the shape's covered area (fills and lines, colours ignored) to the mask: each
// pixel becomes the larger of its coverage and the shape's.
void DrawShapeToMask(CoverageMask& mask, const Shape& shape, const Matrix& toPixels, float stageScale = 0);

}  // namespace kv::movies
