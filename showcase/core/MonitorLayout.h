#pragma once
// Which monitors the show covers with a black window. The show itself runs on the
// primary monitor; every other monitor shows black for as long as the show runs.
#include <vector>

#include "graphics/Geometry.h"

namespace kv {

struct MonitorArea {
    Rect Bounds;           // in virtual-screen coordinates (the primary's top-left is 0,0)
    bool Primary = false;
};

// The rectangles that get a cover window, in the order of the monitors given. The primary
// monitor gets none; nor does a monitor that is empty, lies wholly inside the primary
// (a mirror of it), or repeats a rectangle already covered. When no monitor is marked
// primary, the one holding the point (0, 0) is taken as the primary.
std::vector<Rect> CoverRects(const std::vector<MonitorArea>& monitors);

}  // namespace kv
