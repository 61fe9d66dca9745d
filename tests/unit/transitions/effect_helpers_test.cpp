// The helpers several style families share: the progress extents, the bars, and
// clip-and-draw.
#include <gtest/gtest.h>

#include <vector>

#include "transitions/EffectHelpers.h"
#include "RasterFixtures.h"

using kv::Bitmap;
using kv::Rect;
using kv::Region;
using kv::RegionBuilder;

namespace {

using kv::test::Area;
using kv::test::Filled;
using kv::test::Numbered;

}  // namespace

TEST(EffectHelpers, ProgressGeometryFollowsTheLongerSide) {
    struct Case {
        Rect r;
        int step, progress, W, H, PW, PH, S;
    } cases[] = {
        {{0, 0, 1024, 768}, 4, 50, 1024, 768, 512, 384, 46},
        {{0, 0, 600, 800}, 4, 37, 600, 800, 222, 296, 36},
        {{0, 0, 800, 600}, 4, 1, 800, 600, 8, 6, 36},
        {{0, 0, 600, 800}, 4, 1, 600, 800, 6, 8, 36},
        {{0, 0, 40, 30}, 1, 50, 40, 30, 20, 15, 0},       // S = 0 on a small picture
        {{100, 50, 900, 650}, 4, 25, 800, 600, 200, 150, 36},
        {{0, 0, 800, 600}, 68, 99, 800, 600, 792, 594, 604},
        {{0, 0, 0, 10}, 4, 50, 0, 10, 0, 5, 0},
        {{0, 0, 0, 0}, 4, 50, 0, 0, 0, 0, 0},              // no picture: no division by 0
        {{10, 10, 0, 0}, 4, 50, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        kv::ProgressExtents g = kv::ProgressGeometry(c.r, static_cast<uint16_t>(c.step), static_cast<uint8_t>(c.progress));
        EXPECT_EQ((std::vector<int>{g.W, g.H, g.PW, g.PH, g.S}),
                  (std::vector<int>{c.W, c.H, c.PW, c.PH, c.S}))
            << c.r.Right << "x" << c.r.Bottom << " step " << c.step << " progress " << c.progress;
    }
}

TEST(EffectHelpers, BarsRegionCoversItsBars) {
    const Region picture(Rect{0, 0, 800, 600});
    auto rows = [](int from, int left, int right) {
        RegionBuilder b;
        for (int y = from; y < 600; y += 10) b.Add(left, y, right, y + 5);
        return b.Build();
    };
    // First phase, from the right: the even rows from x = 480.
    EXPECT_EQ(kv::BarsRegion(320, 0, 800, 600, 36, 1, 0) & picture, rows(0, 480, 800));
    // Second phase: even rows full, odd rows from 2W - X = 700.
    EXPECT_EQ(kv::BarsRegion(900, 0, 800, 600, 36, 1, 0) & picture,
              rows(0, 0, 800) | rows(5, 700, 800));
    // Within Snap of the full width the bars jump to it; without Snap they do not.
    EXPECT_EQ(kv::BarsRegion(780, 0, 800, 600, 36, 1, 0) & picture, rows(0, 0, 800));
    EXPECT_EQ(kv::BarsRegion(780, 0, 800, 600, 0, 1, 0) & picture, rows(0, 20, 800));
    // Mode 3: even rows from the right, odd rows from the left, at once.
    EXPECT_EQ(kv::BarsRegion(400, 0, 800, 600, 0, 3, 0) & picture, rows(0, 400, 800) | rows(5, 0, 400));
    // Modes 4 and 5 in the second phase: odd rows from the other side.
    EXPECT_EQ(kv::BarsRegion(960, 0, 800, 600, 36, 4, 0) & picture, rows(0, 0, 800) | rows(5, 640, 800));
    EXPECT_EQ(kv::BarsRegion(960, 0, 800, 600, 36, 5, 0) & picture, rows(0, 0, 800) | rows(5, 0, 160));

    // Columns: mode 2 grows the even columns down from the top.
    RegionBuilder cols;
    for (int x = 0; x < 800; x += 10) cols.Add(x, 0, x + 5, 120);
    EXPECT_EQ(kv::BarsRegion(0, 120, 800, 600, 36, 0, 2) & picture, cols.Build());
    EXPECT_TRUE(kv::BarsRegion(0, 0, 800, 600, 36, 0, 0).IsEmpty());
}

TEST(EffectHelpers, BarsRegionLatticeLeavesThirtyPixelsAtTheEnd) {
    // Criss-cross from the bottom right at Progress 99 on 800 x 600 (X 1584, Y 1188):
    // only rows 5..9 of columns 5..9 and 15 stay uncovered.
    const Region lattice = kv::BarsRegion(1584, 1188, 800, 600, 36, 1, 1) & Region(Rect{0, 0, 800, 600});
    EXPECT_EQ(Area(lattice), 800u * 600u - 30u);
    for (int y = 5; y < 10; ++y)
        for (int x : {5, 6, 7, 8, 9, 15}) EXPECT_FALSE(lattice.Contains(x, y)) << x << "," << y;

    // At Progress 30 (X 480, Y 360): even rows from x = 320, even columns from y = 240.
    RegionBuilder expected;
    for (int y = 0; y < 600; y += 10) expected.Add(320, y, 800, y + 5);
    for (int x = 0; x < 800; x += 10) expected.Add(x, 240, x + 5, 600);
    EXPECT_EQ(kv::BarsRegion(480, 360, 800, 600, 36, 1, 1) & Region(Rect{0, 0, 800, 600}), expected.Build());
}

TEST(EffectHelpers, ClipAndDrawChangesOnlyTheRegionAndRemovesTheClip) {
    const Bitmap image = Numbered(6, 4);
    Bitmap screen = Filled(6, 4, 0xEE);
    kv::ClipAndDraw(screen, Region(Rect{1, 1, 3, 3}) | Region(Rect{4, 0, 9, 1}), image);
    EXPECT_EQ(screen.Canvas().ClipRegion(), nullptr);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) {
            bool inside = Rect{1, 1, 3, 3}.Contains(x, y) || Rect{4, 0, 9, 1}.Contains(x, y);
            ASSERT_EQ(screen.Pixel(x, y), inside ? image.Pixel(x, y) : 0xEEu) << x << "," << y;
        }
}
