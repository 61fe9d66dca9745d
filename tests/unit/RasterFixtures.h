#pragma once
// Small pictures and region views shared by the raster and transition tests.
#include <cstdint>
#include <string>
#include <vector>

#include "graphics/Bitmap.h"
#include "graphics/Geometry.h"
#include "graphics/Region.h"

namespace kv::test {

// The pixel (x, y) of a numbered picture: its tag in the top byte, then y and x in 12
// bits each (0xTTYYYXXX), for pictures up to 4096 wide and high.
inline uint32_t NumberedPixel(int x, int y, uint32_t tag = 0x01) {
    return tag << 24 | static_cast<uint32_t>(y) << 12 | static_cast<uint32_t>(x);
}

// A bitmap whose every pixel records its own position: NumberedPixel(x, y, tag).
inline Bitmap Numbered(int w, int h, uint32_t tag = 0x01) {
    Bitmap b(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) b.SetPixel(x, y, NumberedPixel(x, y, tag));
    return b;
}

// A bitmap of one colour.
inline Bitmap Filled(int w, int h, uint32_t colour) {
    Bitmap b(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) b.SetPixel(x, y, colour);
    return b;
}

// The number of pixels in a region.
inline uint64_t Area(const Region& r) {
    uint64_t area = 0;
    for (const Region::Band& band : r.Bands())
        for (const Span& s : band.Spans)
            area += uint64_t(s.Right - s.Left) * uint64_t(band.Bottom - band.Top);
    return area;
}

using Rows = std::vector<std::string>;

// The region inside a window as rows of '#' (inside) and '.' (outside).
inline Rows Picture(const Region& region, const Rect& window) {
    Rows rows;
    for (int y = window.Top; y < window.Bottom; ++y) {
        std::string row;
        for (int x = window.Left; x < window.Right; ++x) row += region.Contains(x, y) ? '#' : '.';
        rows.push_back(row);
    }
    return rows;
}

}  // namespace kv::test
