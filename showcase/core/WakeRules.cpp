#include "showcase/core/WakeRules.h"

#include <limits>

namespace kv {
namespace {
constexpr uint32_t kKeyDown = 0x100;
constexpr uint32_t kMouseMove = 0x200;
constexpr uint32_t kLeftButtonDown = 0x201;
constexpr uint32_t kRightButtonDown = 0x204;
constexpr uint64_t kSpaceKey = 0x20;
constexpr int64_t kWakeDistance = 20;
constexpr int32_t kWakeMoves = 10;
}  // namespace

WakeVerdict AppMessageRule(int32_t quitMode, WakeState& state, uint32_t msg, uint64_t wParam,
                           bool resizingFlash, const std::function<Point()>& cursor) {
    WakeVerdict verdict;
    switch (msg) {
        case kRightButtonDown:
        case kLeftButtonDown:
            // No window ever receives a right-button press during the show.
            if (msg == kRightButtonDown) verdict.Handled = true;
            if (quitMode == 2 || quitMode == 4) verdict.Close = true;
            break;
        case kMouseMove: {
            if ((quitMode == 1 || quitMode == 4) && state.MouseMoves < std::numeric_limits<int32_t>::max())
                ++state.MouseMoves;
            const Point p = cursor();
            if (state.MouseMoves > kWakeMoves &&
                (int64_t{p.X} - state.WakePoint.X > kWakeDistance || int64_t{p.Y} - state.WakePoint.Y > kWakeDistance))
                verdict.Close = true;
            break;
        }
        case kKeyDown:
            // The Space press that the resize handler sends to its hidden button is no wake-up.
            if (wParam == kSpaceKey && resizingFlash) break;
            if (quitMode == 3 || quitMode == 4) verdict.Close = true;
            break;
        default:
            break;
    }
    return verdict;
}

bool KeyPressCloses(int32_t quitMode) { return quitMode == 3 || quitMode == 4; }

}  // namespace kv
