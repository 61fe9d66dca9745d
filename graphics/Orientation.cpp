#include "graphics/Orientation.h"

#include <cstddef>

namespace kv {

// ReadJpegOrientation is in Exif.cpp, beside the other readers of the EXIF block.

Bitmap ApplyOrientation(const Bitmap& stored, int orientation) {
    if (orientation < 2 || orientation > 8 || stored.Empty()) return stored;
    const int w = stored.Width(), h = stored.Height();
    const bool swap = SwapsAxes(orientation);
    Bitmap out(swap ? h : w, swap ? w : h);
    const int ow = out.Width(), oh = out.Height();
    // For each upright pixel (x, y): where it is stored.
    auto source = [&](int x, int y) -> std::pair<int, int> {
        switch (orientation) {
            case 2: return {w - 1 - x, y};
            case 3: return {w - 1 - x, h - 1 - y};
            case 4: return {x, h - 1 - y};
            case 5: return {y, x};
            case 6: return {y, h - 1 - x};
            case 7: return {w - 1 - y, h - 1 - x};
            default: return {w - 1 - y, x};  // 8
        }
    };
    const auto* in = reinterpret_cast<const uint32_t*>(stored.ScanLine(0));
    for (int y = 0; y < oh; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(out.ScanLine(y));
        // Along an upright row the source moves by a fixed step: compute the first and
        // the step once.
        const auto [x0, y0] = source(0, y);
        const auto [x1, y1] = ow > 1 ? source(1, y) : std::pair<int, int>{x0, y0};
        const ptrdiff_t step = static_cast<ptrdiff_t>(y1 - y0) * w + (x1 - x0);
        const ptrdiff_t first = static_cast<ptrdiff_t>(y0) * w + x0;
        for (int x = 0; x < ow; ++x) row[x] = in[first + step * x];
    }
    return out;
}

}  // namespace kv
