#pragma once
// The raster helpers that several style families share, and the two drawing patterns
// they repeat (ClipAndDraw, StretchedCopy). A helper that one family alone uses lives in
// that family's file.
//
// Arithmetic: integer division truncates toward zero (C++ /), MulDiv and Round are those
// of graphics/RasterMath.h, Random is the shared generator of graphics/Random.h, angles
// are in radians and real arithmetic is done in long double.
//
// Regions are rebuilt for every frame. To union many pieces (a lattice of squares or
// triangles, a row of slats), add them to a RegionBuilder and Build() once: that is one
// sweep, where |= piece by piece merges each piece into an ever larger result. |= stays
// cheap when the pieces come from top to bottom without overlapping. Coordinates worked
// out in 64 bits go to the builder as they are; it saturates them to the int32 range.
#include <cstdint>

#include "graphics/Bitmap.h"
#include "graphics/Canvas.h"
#include "graphics/Geometry.h"
#include "graphics/RasterMath.h"
#include "graphics/Random.h"
#include "graphics/Region.h"

namespace kv {

inline constexpr long double kPi = 3.141592653589793238462643383279502884L;

// ---------------------------------------------------------------------------------------
// Drawing patterns

// Clip-and-draw: selects region as Screen's clipping region, draws the whole Image at
// (0, 0) so that only the pixels inside the region change, and selects no clip again
// (also when drawing throws). Holds Screen's canvas lock throughout.
void ClipAndDraw(Bitmap& Screen, Region region, const Bitmap& Image);

// Stretched copy: rectangle S of Image into rectangle D of Screen, scaled to D
// (Canvas::CopyRect, nearest pixel; D may reach beyond Screen).
inline void StretchedCopy(Bitmap& Screen, const Rect& D, const Bitmap& Image, const Rect& S) {
    Screen.Canvas().CopyRect(D, Image, S);
}

// ---------------------------------------------------------------------------------------
// The helpers

// W and H of R and the progress extents. Along the longer side (W when W >= H):
// PW = MulDiv(W, Progress, 100), PH = MulDiv(PW, H, W), S = MulDiv(W, Step, 90); and
// with H the longer side PH = MulDiv(H, Progress, 100), PW = MulDiv(PH, W, H),
// S = MulDiv(H, Step, 90). S is 0 when the longer side times Step is below 45.
// A negative extent of R counts as 0; with no width and no height all five are 0.
struct ProgressExtents {
    int32_t W, H, PW, PH, S;
};
ProgressExtents ProgressGeometry(const Rect& R, uint16_t Step, uint8_t Progress);

// The rectangles of a shape written once, for pieces that run along the rows: `along` is
// x and `across` is y. With Columns set the two exchange places, and the same code gives
// the shape turned onto the columns (its transpose).
class AxisRects {
public:
    AxisRects(RegionBuilder& builder, bool columns) : builder_(builder), columns_(columns) {}
    void Add(int64_t along0, int64_t across0, int64_t along1, int64_t across1) const {
        if (columns_)
            builder_.Add(across0, along0, across1, along1);
        else
            builder_.Add(along0, across0, along1, across1);
    }

private:
    RegionBuilder& builder_;
    bool columns_;
};

// Bars 5 pixels thick on a 10-pixel pitch: horizontal bars grown X pixels and vertical
// bars grown Y pixels across a W x H picture. The even bars start at 0, 10, 20, ..., the
// odd ones at 5, 15, 25, ....
//   Modes (horizontal; for vertical bars read bottom for right, top for left):
//   0 none; 1 from the right edge; 2 from the left edge; 3 even bars from the right and
//   odd bars from the left at once; 4 even bars from the left, then odd bars from the
//   right; 5 even bars from the right, then odd bars from the left.
//   First phase (X <= W): if X + Snap > W the bars jump to the full width, then mode 1
//   or 5 covers W - X .. W of each even bar, 2 or 4 covers 0 .. X, 3 covers W - X .. W
//   of each even bar and 0 .. X of each odd one.
//   Second phase (X > W): every even bar is full, and the odd bars cover 2W - X .. W
//   (modes 1, 4) or 0 .. X - W (modes 2, 5); mode 3 and 0 add nothing more.
// Bars may reach a few pixels beyond W and H; the bitmap cuts that off.
// Callers of the two-phase modes pass twice the progress extent, worked out in 64 bits.
Region BarsRegion(int64_t X, int64_t Y, int32_t W, int32_t H, int32_t Snap, int32_t HorzMode,
                  int32_t VertMode);

}  // namespace kv
