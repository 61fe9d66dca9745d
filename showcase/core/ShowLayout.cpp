#include "showcase/core/ShowLayout.h"

#include <algorithm>

#include "frames/frameManagerUnit.h"

namespace kv {

ShowLayout LayoutShowArea(int32_t screenWidth, int32_t screenHeight, ShowSettings& settings,
                          int32_t tileWidth, int32_t tileHeight) {
    // A design size below 1 (a stored copy too short to hold it reads as 0) cannot be
    // laid out: the show then takes the screen's size, as with UseScreenSize.
    if (settings.UseScreenSize || settings.DesignWidth < 1 || settings.DesignHeight < 1) {
        settings.DesignWidth = screenWidth;
        settings.DesignHeight = screenHeight;
    }
    const int32_t dw = settings.DesignWidth, dh = settings.DesignHeight;

    ShowLayout layout;
    if (screenWidth < dw || screenHeight < dh) {
        layout.ScreenTooSmall = true;
        return layout;
    }
    if (settings.UseFrame && tileWidth > 0 && tileHeight > 0) {
        const FrameLayout frame = ComputeFrameLayout(screenWidth, screenHeight, dw, dh, tileWidth, tileHeight);
        layout.Framed = true;
        layout.GapLeft = frame.Left;
        layout.GapTop = frame.Top;
        layout.GapRight = frame.Right;
        layout.GapBottom = frame.Bottom;
    } else {
        // dw <= screenWidth and dw >= 1: the difference cannot overflow.
        layout.GapLeft = layout.GapRight = (screenWidth - dw) / 2;
        layout.GapTop = layout.GapBottom = (screenHeight - dh) / 2;
    }
    // A frame wider than the design area leaves no room inside it: the area is then empty
    // in that direction rather than of negative size.
    const int32_t right = std::max(layout.GapLeft, screenWidth - layout.GapRight);
    const int32_t bottom = std::max(layout.GapTop, screenHeight - layout.GapBottom);
    layout.Area = Rect{layout.GapLeft, layout.GapTop, right, bottom};
    return layout;
}

}  // namespace kv
