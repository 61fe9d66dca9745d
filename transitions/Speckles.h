#pragma once
// The shape of the speckle styles, for the family's own file and its tests.
#include <cstdint>

#include "graphics/Region.h"

namespace kv {

// A solid front with square speckles scattered ahead of it. Horizontal (HorzMode != 0):
// Z = W div 10 while X < W (else 0), f = max(Z div 20, 2), n = Z div f,
// t = ((3Z) div f) div 4; bands of height f every f div 2 rows below H. Each band holds
// the front (mode 1: W - X .. W; other: 0 .. X) and, for k = n down to 1, the speckle k
// cells ahead of the front when (k <= t ? 1 : 0) >= Random(k) (one draw for every k).
// Vertical (VertMode != 0) the same on columns from the bottom (1) or the top (other),
// after the horizontal ones. As f is at least 2 the loops always end; a picture narrower
// (lower) than 10 pixels has Z = 0 and n = 0: the front alone.
Region SpeckleRegion(int32_t X, int32_t Y, int32_t W, int32_t H, int32_t HorzMode,
                     int32_t VertMode);

}  // namespace kv
