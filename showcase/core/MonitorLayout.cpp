#include "showcase/core/MonitorLayout.h"

#include <algorithm>
#include <optional>

namespace kv {

namespace {

bool Inside(const Rect& inner, const Rect& outer) {
    return inner.Left >= outer.Left && inner.Top >= outer.Top && inner.Right <= outer.Right &&
           inner.Bottom <= outer.Bottom;
}

}  // namespace

std::vector<Rect> CoverRects(const std::vector<MonitorArea>& monitors) {
    std::optional<Rect> primary;
    for (const MonitorArea& m : monitors) {
        if (m.Primary) {
            primary = m.Bounds;
            break;
        }
    }
    if (!primary) {
        for (const MonitorArea& m : monitors) {
            if (m.Bounds.Contains(0, 0)) {
                primary = m.Bounds;
                break;
            }
        }
    }

    std::vector<Rect> covers;
    for (const MonitorArea& m : monitors) {
        const Rect& r = m.Bounds;
        // The primary itself, and any mirror of it, shows the show.
        if (r.IsEmpty() || (primary && Inside(r, *primary))) continue;
        if (std::find(covers.begin(), covers.end(), r) != covers.end()) continue;
        covers.push_back(r);
    }
    return covers;
}

}  // namespace kv
