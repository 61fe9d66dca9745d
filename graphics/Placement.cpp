#include "graphics/Placement.h"

#include <cstdint>

#include "graphics/Canvas.h"
#include "graphics/RasterMath.h"

namespace kv {

Rect FitRect(const Rect& s, const Rect& d) {
    const int64_t sw = s.Width(), sh = s.Height(), dw = d.Width(), dh = d.Height();
    if (sw <= 0 || sh <= 0) return {d.Left, d.Top, d.Left, d.Top};
    int32_t w, h;
    if (dh * sw > dw * sh) {  // dh / sh > dw / sw
        w = static_cast<int32_t>(dw);
        h = MulDiv(static_cast<int32_t>(sh), static_cast<int32_t>(dw), static_cast<int32_t>(sw));
    } else {
        w = MulDiv(static_cast<int32_t>(sw), static_cast<int32_t>(dh), static_cast<int32_t>(sh));
        h = static_cast<int32_t>(dh);
    }
    const int32_t left = d.Left + static_cast<int32_t>((dw - w) / 2);
    const int32_t top = d.Top + static_cast<int32_t>((dh - h) / 2);
    return {left, top, left + w, top + h};
}

void TileGraphic(Bitmap& canvas, const Rect& r, const Bitmap& graphic) {
    if (graphic.Empty()) return;
    const int rows = r.Height() / graphic.Height() + 1;
    const int columns = r.Width() / graphic.Width() + 1;
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < columns; ++j)
            canvas.Canvas().Draw(r.Left + j * graphic.Width(), r.Top + i * graphic.Height(), graphic);
}

}  // namespace kv
