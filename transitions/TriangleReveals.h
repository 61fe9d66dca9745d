#pragma once
// The triangle of the triangle reveals, for the family's own file and its tests.
#include <cstdint>

#include "graphics/Region.h"

namespace kv {

// The triangle through the three points, winding fill (Region::Polygon); coordinates
// worked out in 64 bits saturate to the int32 range.
Region TriangleRegion(int64_t x1, int64_t y1, int64_t x2, int64_t y2, int64_t x3, int64_t y3);

}  // namespace kv
