#include <gtest/gtest.h>

#include <vector>

#include "showcase/core/MonitorLayout.h"

namespace {

kv::MonitorArea Primary(kv::Rect r) { return {r, true}; }
kv::MonitorArea Other(kv::Rect r) { return {r, false}; }

}  // namespace

TEST(MonitorLayout, EveryMonitorButThePrimaryGetsACover) {
    struct Case {
        const char* name;
        std::vector<kv::MonitorArea> monitors;
        std::vector<kv::Rect> covers;
    };
    const Case cases[] = {
        {"one monitor", {Primary({0, 0, 1280, 1024})}, {}},
        {"two side by side", {Primary({0, 0, 1280, 1024}), Other({1280, 0, 2304, 768})}, {{1280, 0, 2304, 768}}},
        {"the primary listed second", {Other({1280, 0, 2304, 768}), Primary({0, 0, 1280, 1024})},
         {{1280, 0, 2304, 768}}},
        {"left of the primary at negative x", {Primary({0, 0, 1920, 1080}), Other({-1280, 56, 0, 1080})},
         {{-1280, 56, 0, 1080}}},
        {"three", {Other({-1024, 0, 0, 768}), Primary({0, 0, 1920, 1080}), Other({1920, -200, 3840, 880})},
         {{-1024, 0, 0, 768}, {1920, -200, 3840, 880}}},
        {"stacked above", {Primary({0, 0, 1920, 1080}), Other({0, -1200, 1920, 0})}, {{0, -1200, 1920, 0}}},
        // A mirror of the primary shows the show itself; a repeated rectangle is covered once.
        {"mirror of the primary", {Primary({0, 0, 1280, 1024}), Other({0, 0, 1280, 1024}), Other({0, 0, 1024, 768})},
         {}},
        {"two monitors mirroring each other", {Primary({0, 0, 1280, 1024}), Other({1280, 0, 2560, 1024}),
                                                Other({1280, 0, 2560, 1024})},
         {{1280, 0, 2560, 1024}}},
        // Overlapping the primary only in part: still a monitor of its own.
        {"overlapping the primary in part", {Primary({0, 0, 1280, 1024}), Other({1000, 0, 2280, 1024})},
         {{1000, 0, 2280, 1024}}},
        {"an empty monitor", {Primary({0, 0, 1280, 1024}), Other({1280, 0, 1280, 768})}, {}},
        {"none marked primary: the one at 0,0 is", {Other({1280, 0, 2304, 768}), Other({0, 0, 1280, 1024})},
         {{1280, 0, 2304, 768}}},
        {"no monitors", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(kv::CoverRects(c.monitors), c.covers);
    }
}
