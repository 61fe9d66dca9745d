#pragma once
// The shape of the uneven shreds, for the family's own file and its tests.
#include <cstdint>

#include "graphics/Region.h"

namespace kv {

// Strips 5 pixels thick with ends jittered at random. Horizontal strips (HorzMode != 0)
// are rows y .. y + 5 + H mod 5 for y = 0, 5, 10, ... below H; with J = W div 7 while
// X < W (else 0) and R1..R4 successive draws of Random(J):
//   1 from the right: (W - X + R1 - R2, y) .. (W, b)
//   2 from the left:  (0, y) .. (X + R1 - R2, b)
//   3 out from the middle: ((W - X + R1 - R2) div 2 .. W div 2) and (W div 2 .. (W + X +
//     R3 - R4) div 2)
//   other, in to the middle: (W - (X + R1 - R2) div 2 .. W) and (0 .. (X + R3 - R4) div 2)
// Vertical strips (VertMode != 0) follow the same rules on columns with H, Y and
// J = H div 7, after the horizontal ones. Both modes 0 give the empty region.
Region ShredRegion(int32_t X, int32_t Y, int32_t W, int32_t H, int32_t HorzMode, int32_t VertMode);

}  // namespace kv
