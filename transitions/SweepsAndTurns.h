#pragma once
// The fan and the turning of the sweeps and turning shapes, for the family's own file and
// its tests.
#include <cstdint>
#include <span>

#include "graphics/Geometry.h"
#include "graphics/Region.h"

namespace kv {

// Turns the points about (CX, CY) by Angle: x' = Round(dx cos A - dy sin A) + CX,
// y' = Round(dx sin A + dy cos A) + CY (clockwise on screen for a positive Angle, y
// growing downward; Round halves to even). Results saturate at the int32 range.
void RotatePoints(std::span<Point> points, int32_t CX, int32_t CY, long double Angle);

// A fan: the polygon of (CX, CY) followed by Count rim points at the angles
// StartAngle + (i - 1) * d, d = (EndAngle - StartAngle) / Count, i = 1..Count, each
// (Round(Radius cos a) + CX, Round(Radius sin a) + CY); winding fill. The last rim point
// lies at EndAngle - d. Count <= 0 gives the empty region.
Region SectorRegion(int32_t CX, int32_t CY, int32_t Radius, long double StartAngle,
                    long double EndAngle, int32_t Count);

}  // namespace kv
