#pragma once
// Placing a picture in an area: fitted with its aspect kept, or tiled over it.
#include "graphics/Bitmap.h"
#include "graphics/Geometry.h"

namespace kv {

// The largest rectangle with the aspect of s inside d, centred in d: dw wide and
// MulDiv(sh, dw, sw) high when dh / sh > dw / sw, else MulDiv(sw, dh, sh) wide and dh
// high, placed at (d.Left + (dw - width) / 2, d.Top + (dh - height) / 2). A picture
// smaller than d is enlarged; an s without width or height gives the empty rectangle at
// d's top-left corner.
Rect FitRect(const Rect& s, const Rect& d);

// Draws graphic over r, tiled row by row from r's top-left corner: r.Height() /
// graphic height + 1 rows of r.Width() / graphic width + 1 copies. An empty graphic
// draws nothing.
void TileGraphic(Bitmap& canvas, const Rect& r, const Bitmap& graphic);

}  // namespace kv
