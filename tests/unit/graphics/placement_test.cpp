#include <gtest/gtest.h>

#include "graphics/Bitmap.h"
#include "graphics/Geometry.h"
#include "graphics/Placement.h"
#include "RasterFixtures.h"

using kv::Rect;

TEST(Placement, FitRectKeepsTheAspectCentred) {
    EXPECT_EQ(kv::FitRect({0, 0, 400, 300}, {0, 0, 1000, 500}), (Rect{166, 0, 833, 500}));
    EXPECT_EQ(kv::FitRect({0, 0, 400, 300}, {0, 0, 800, 900}), (Rect{0, 150, 800, 750}));
    EXPECT_EQ(kv::FitRect({0, 0, 40, 30}, {10, 20, 90, 80}), (Rect{10, 20, 90, 80}));  // enlarged
}

TEST(Placement, TileGraphicCoversTheAreaFromItsCorner) {
    // A 3 x 2 tile over (1, 1, 8, 6): 5 / 2 + 1 rows and 7 / 3 + 1 columns, the last ones
    // reaching past the area; every pixel from the corner on shows the tile's pixel of
    // its offset modulo the tile's size, and nothing above or left of the corner changes.
    const kv::Bitmap tile = kv::test::Numbered(3, 2);
    kv::Bitmap canvas = kv::test::Filled(12, 9, 0xFF000000u);
    kv::TileGraphic(canvas, {1, 1, 8, 6}, tile);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 12; ++x) {
            const bool tiled = x >= 1 && x < 1 + 3 * 3 && y >= 1 && y < 1 + 3 * 2;
            const uint32_t expected = tiled ? tile.Pixel((x - 1) % 3, (y - 1) % 2) : 0xFF000000u;
            ASSERT_EQ(canvas.Pixel(x, y), expected) << x << "," << y;
        }
    kv::Bitmap untouched = canvas;
    kv::TileGraphic(canvas, {0, 0, 12, 9}, kv::Bitmap());
    EXPECT_EQ(canvas, untouched);
}
