// Fade (118) and the pivots (119 to 122): the styles that work on the pixels directly.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "graphics/Bitmap.h"
#include "transitions/EffectHelpers.h"
#include "transitions/TransitionEffects.h"
#include "RasterFixtures.h"

namespace {

constexpr uint32_t kOldColour = 0x00EEDDCCu;

using kv::test::Filled;
using kv::test::Numbered;

kv::Bitmap Frame(int style, const kv::Bitmap& image, int progress) {
    kv::Bitmap screen = Filled(image.Width(), image.Height(), kOldColour);
    kv::RunStyle(style, screen, image, 4, static_cast<uint8_t>(progress));
    return screen;
}

TEST(Fade, EveryColourByteMovesTowardTheNewPictureAndTheFourthStays) {
    struct Case {
        uint8_t old, now;
        int progress;
        uint8_t expected;
    } cases[] = {
        {255, 0, 1, 252},  // 25245 div 100
        {0, 255, 99, 252},
        {0, 200, 50, 100},
        {0, 255, 1, 2},    // 2.55 drops its fraction
        {77, 77, 63, 77},
    };
    for (const Case& c : cases) {
        // 7 x 3: the rows hold a vector's worth of pixels and a tail.
        kv::Bitmap screen = Filled(7, 3, 0x5A000000u | c.old * 0x010101u);
        const kv::Bitmap image = Filled(7, 3, 0xC3000000u | c.now * 0x010101u);
        kv::RunStyle(118, screen, image, 4, static_cast<uint8_t>(c.progress));
        EXPECT_EQ(screen, Filled(7, 3, 0x5A000000u | c.expected * 0x010101u))
            << int(c.old) << " under " << int(c.now) << " at " << c.progress << "%";
    }
    // Each byte on its own: blue, green and red blend separately.
    kv::Bitmap screen = Filled(5, 1, 0x11FF8000u);
    kv::RunStyle(118, screen, Filled(5, 1, 0x2200FF64u), 4, 25);
    EXPECT_EQ(screen.Pixel(4, 0), 0x11BF9F19u);  // 191.25, 159.75, 25
}

struct Pivot {
    int style;
    bool pivotRight, pivotTop;  // the corner on screen
    int sign;                   // +1: Angle = (100 - P) pi / 200, -1: (P - 100) pi / 200
};
constexpr Pivot kPivots[] = {
    {119, false, false, +1},
    {120, false, true, -1},
    {121, true, false, -1},
    {122, true, true, +1},
};

TEST(Pivot, EachPixelShowsItsPlaceTurnedBackAboutTheCornerOrTheOldPicture) {
    // Independently of the fixed-point loop: destination pixel (x, r) stands for the point
    // (x + 1, H - r) in rows counted upward; turned back by Angle about the pivot it lands
    // on the real point (fx, fy), whose floor is the source pixel (fx, H - 1 - fy from the
    // top). Where (fx, fy) lies clearly inside the picture the pixel must show that source
    // pixel; clearly outside, the old picture. The 16.16 rounding moves points by less
    // than 0.01 pixel on this size, so within 0.02 of a pixel boundary either neighbour
    // will do.
    const int w = 160, h = 120;
    const kv::Bitmap image = Numbered(w, h);
    constexpr long double kSlack = 0.02L;
    auto sourceMatches = [&](int got, long double f) {
        const long double n = std::round(f);
        if (std::fabs(f - n) < kSlack) return got == n || got == n - 1;
        return got == std::floor(f);
    };
    for (const Pivot& p : kPivots) {
        const long double cx = p.pivotRight ? w : -1, cy = p.pivotTop ? h : -1;
        for (int progress : {1, 13, 50, 74, 99}) {
            const long double a = p.sign * (100 - progress) * kv::kPi / 200;
            const kv::Bitmap screen = Frame(p.style, image, progress);
            int shown = 0;
            for (int r = 0; r < h; ++r)
                for (int x = 0; x < w; ++x) {
                    const long double u = x + 1 - cx, v = h - r - cy;
                    const long double fx = cx + u * std::cos(a) + v * std::sin(a);
                    const long double fy = cy - u * std::sin(a) + v * std::cos(a);
                    const bool clearlyInside = fx >= kSlack && fx < w - kSlack && fy >= kSlack && fy < h - kSlack;
                    const bool clearlyOutside = fx < -kSlack || fx >= w + kSlack || fy < -kSlack || fy >= h + kSlack;
                    const uint32_t got = screen.Pixel(x, r);
                    if (got == kOldColour) {
                        ASSERT_FALSE(clearlyInside) << "style " << p.style << " at " << progress << "%: pixel " << x << "," << r << " kept the old picture";
                        continue;
                    }
                    ++shown;
                    ASSERT_FALSE(clearlyOutside) << "style " << p.style << " at " << progress << "%: pixel " << x << "," << r << " from outside the new picture";
                    const int sx = static_cast<int>(got & 0xFFF), sy = h - 1 - static_cast<int>(got >> 12 & 0xFFF);
                    ASSERT_TRUE(sourceMatches(sx, fx) && sourceMatches(sy, fy))
                        << "style " << p.style << " at " << progress << "%: pixel " << x << "," << r << " shows " << sx << "," << sy
                        << " (rows upward) for " << static_cast<double>(fx) << "," << static_cast<double>(fy);
                }
            // The turned picture covers more and more of the frame.
            if (progress == 1) {
                EXPECT_LT(shown, w * h / 50) << p.style;
            } else if (progress == 99) {
                EXPECT_GT(shown, w * h * 9 / 10) << p.style;
            }
        }
    }
}

TEST(Pivot, FromTopLeftOnEightHundredBySixHundred) {
    // At Progress 1 a wedge along the left edge, 7 pixels wide in the top row and nothing
    // in the bottom row; at 50 the picture stands an eighth of a turn anticlockwise about
    // the bottom-left corner and reaches x = 529 in the top row.
    const kv::Bitmap image = Numbered(800, 600);
    struct Case {
        int progress, topRowEnd;
    } cases[] = {{1, 7}, {50, 530}};
    for (const Case& c : cases) {
        const kv::Bitmap screen = Frame(119, image, c.progress);
        for (int x = 0; x < 800; ++x) {
            ASSERT_EQ(screen.Pixel(x, 0) != kOldColour, x < c.topRowEnd) << c.progress << "%: top row x " << x;
            ASSERT_EQ(screen.Pixel(x, 599), kOldColour) << c.progress << "%: bottom row x " << x;
        }
        if (c.progress == 50)  // above the 45-degree line from the corner: new; below: old
            for (int k = 10; k < 500; k += 10) {
                EXPECT_NE(screen.Pixel(k, 599 - k - 3), kOldColour) << k;
                EXPECT_EQ(screen.Pixel(k, 599 - k + 3), kOldColour) << k;
            }
    }
}

}  // namespace
