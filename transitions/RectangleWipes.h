#pragma once
// The mirrored copy of the unrolling wipes, for the family's own file and its tests.
#include "graphics/Bitmap.h"
#include "graphics/Canvas.h"
#include "graphics/Geometry.h"

namespace kv {

// Copies rectangle S of bitmap (first cut to the bitmap) into D on the canvas, mirrored
// left-right and/or top-bottom. Mirroring replaces D.left, D.right by D.right + 1,
// D.left - 1 (and likewise top and bottom) before the stretching copy. With the
// negative-extent rule of graphics/Canvas.h the mirrored copy then covers the columns
// D.left .. D.right + 1, two more than D itself, both beyond its right edge: D (10, 0,
// 20, 5) mirrored left-right becomes origin 21, width -12, and covers columns 10..21
// with S stretched to 12 columns. Rows likewise for top-bottom.
void MirrorCopy(Canvas& canvas, Rect D, const Bitmap& bitmap, Rect S, bool mirrorLeftRight,
                bool mirrorTopBottom);

}  // namespace kv
