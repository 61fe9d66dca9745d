#pragma once
// The wake-up rules: which mouse and keyboard messages close the show, by quit mode.
#include <cstdint>
#include <functional>

#include "graphics/Geometry.h"

namespace kv {

struct WakeState {
    int32_t MouseMoves = 0;
    Point WakePoint{0, 0};
};
struct WakeVerdict {
    bool Handled = false;  // withhold the message from every window
    bool Close = false;    // close the show window
};

// The application-wide message hook's rule for one queued message. msg/wParam are the
// Win32 values; cursor() reads the cursor's screen position and is called for every
// mouse move, in any mode. Closing only once is the window's affair: the rule says
// Close for every waking message.
WakeVerdict AppMessageRule(int32_t quitMode, WakeState& state, uint32_t msg, uint64_t wParam,
                           bool resizingFlash, const std::function<Point()>& cursor);

// Whether a character key closes the show.
bool KeyPressCloses(int32_t quitMode);

}  // namespace kv
