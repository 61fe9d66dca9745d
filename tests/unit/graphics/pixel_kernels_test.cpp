// The pixel kernels: the cross-fade and the turned copy, each against its definition,
// and their SSE2 paths against their plain twins.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <utility>
#include <vector>

#include "graphics/Bitmap.h"
#include "graphics/PixelKernels.h"
#include "graphics/RasterMath.h"
#include "RasterFixtures.h"

using kv::Bitmap;

namespace {

using kv::test::Filled;
using kv::test::Numbered;

constexpr long double kPi = std::numbers::pi_v<long double>;
constexpr uint32_t kOldColour = 0x00EEDDCCu;

TEST(PixelKernels, VectorisedAndPlainBlendsGiveTheSameBytes) {
    // All 65536 (dest, source) byte pairs, three to a pixel in the colour bytes; the
    // fourth byte of each pixel carries a value of its own that must survive.
    const size_t pixels = (65536 + 2) / 3;
    std::vector<uint8_t> dest(pixels * 4), source(pixels * 4);
    for (size_t i = 0; i < pixels * 4; ++i) {
        const size_t pair = (i / 4) * 3 + i % 4;
        dest[i] = static_cast<uint8_t>(i % 4 == 3 ? i * 7 : pair & 255);
        source[i] = static_cast<uint8_t>(i % 4 == 3 ? i * 13 : (pair >> 8) & 255);
    }
    for (uint32_t percent = 0; percent <= 100; ++percent) {
        std::vector<uint8_t> fast = dest, plain = dest;
        kv::BlendPixels(fast.data(), source.data(), pixels, percent);
        kv::BlendPixelsPlain(plain.data(), source.data(), pixels, percent);
        ASSERT_EQ(fast, plain) << percent << "%";
        for (size_t i = 0; i < pixels * 4; ++i) {
            const uint32_t expected = i % 4 == 3 ? dest[i] : (dest[i] * (100 - percent) + source[i] * percent) / 100;
            ASSERT_EQ(plain[i], expected) << "byte " << i << " at " << percent << "%";
        }
    }
    // Runs of every length up to 11 pixels at every byte offset: the vector loop and its
    // tail meet at every place.
    for (size_t offset = 0; offset < 4; ++offset)
        for (size_t n = 0; n <= 11; ++n) {
            std::vector<uint8_t> fast = dest, plain = dest;
            kv::BlendPixels(fast.data() + offset, source.data() + 5, n, 37);
            kv::BlendPixelsPlain(plain.data() + offset, source.data() + 5, n, 37);
            ASSERT_EQ(fast, plain) << n << " pixels at offset " << offset;
        }
    if (!kv::kBlendPixelsVectorised) GTEST_SKIP() << "this build has the plain blend only";
}

TEST(PixelKernels, BlendBitmapMixesColourBytesAndKeepsTheFourth) {
    struct Case {
        uint8_t dest, source;
        int percent;
        uint8_t expected;
    } cases[] = {
        {0, 200, 50, 100}, {0, 255, 1, 2},  {255, 0, 1, 252}, {0, 255, 99, 252},
        {10, 20, 0, 10},   {10, 20, 100, 20}, {10, 20, 150, 20}, {10, 20, -5, 10},
    };
    for (const Case& c : cases) {
        Bitmap dest = Filled(3, 2, 0x7F000000u | c.dest * 0x010101u);
        Bitmap source = Filled(3, 2, 0xFF000000u | c.source * 0x010101u);
        kv::BlendBitmap(dest, source, c.percent);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                EXPECT_EQ(dest.Pixel(x, y), 0x7F000000u | c.expected * 0x010101u)
                    << int(c.dest) << " under " << int(c.source) << " at " << c.percent << "%";
    }
    // Every pair of byte values (dest x against source x + 3y + b in colour byte b),
    // against (d * (100 - P) + s * P) div 100.
    for (int percent : {1, 37, 50, 99}) {
        Bitmap dest(256, 86), source(256, 86);
        for (int y = 0; y < 86; ++y)
            for (int x = 0; x < 256; ++x) {
                std::memset(dest.ScanLine(y) + x * 4, x, 4);
                for (int b = 0; b < 4; ++b) source.ScanLine(y)[x * 4 + b] = static_cast<uint8_t>(x + 3 * y + b);
            }
        Bitmap expected = dest;
        for (int y = 0; y < 86; ++y)
            for (int i = 0; i < 256 * 4; ++i)
                if (i % 4 != 3)
                    expected.ScanLine(y)[i] = static_cast<uint8_t>(
                        (dest.ScanLine(y)[i] * (100 - percent) + source.ScanLine(y)[i] * percent) / 100);
        kv::BlendBitmap(dest, source, percent);
        ASSERT_EQ(dest, expected) << percent << "%";
    }
    // Only the part both bitmaps cover is touched.
    Bitmap dest = Filled(2, 1, 0), source = Filled(4, 3, 0x00C8C8C8);
    kv::BlendBitmap(dest, source, 50);
    EXPECT_EQ(dest.Pixel(1, 0), 0x00646464u);
    Bitmap wide = Filled(4, 3, 0);
    kv::BlendBitmap(wide, Filled(2, 1, 0x00C8C8C8), 50);
    EXPECT_EQ(wide.Pixel(1, 0), 0x00646464u);
    EXPECT_EQ(wide.Pixel(2, 0), 0u);
    EXPECT_EQ(wide.Pixel(0, 1), 0u);
}

TEST(PixelKernels, RotateBitmapAtZeroShiftsByOnePixel) {
    const Bitmap image = Numbered(5, 4);
    for (auto [cx, cy] : {std::pair{0, 0}, std::pair{-1, -1}, std::pair{5, 4}}) {
        Bitmap screen = Filled(5, 4, 0xEE);
        kv::RotateBitmap(screen, image, cx, cy, 0.0L);
        for (int r = 0; r < 4; ++r)
            for (int x = 0; x < 5; ++x) {
                uint32_t expected = (x + 1 < 5 && r >= 1) ? image.Pixel(x + 1, r - 1) : 0xEEu;
                ASSERT_EQ(screen.Pixel(x, r), expected) << x << "," << r << " about " << cx << "," << cy;
            }
    }
}

TEST(PixelKernels, RotateBitmapQuarterTurnIsCounterClockwise) {
    // A = pi/2: C = 0, S = -65536, so sx = CX + v and sy = CY - u. About (2, 2) on a
    // 4 x 4 picture, pixel (x, r) shows (4 - r, x): the top row of the picture turns
    // into the left column; row 0 would read column 4, outside, and keeps its value.
    const Bitmap image = Numbered(4, 4);
    Bitmap screen = Filled(4, 4, 0xEE);
    kv::RotateBitmap(screen, image, 2, 2, kPi / 2);
    for (int r = 0; r < 4; ++r)
        for (int x = 0; x < 4; ++x) {
            uint32_t expected = r >= 1 ? image.Pixel(4 - r, x) : 0xEEu;
            ASSERT_EQ(screen.Pixel(x, r), expected) << x << "," << r;
        }

    // Rotating a bitmap into itself reads the unturned picture.
    Bitmap self = Numbered(4, 4);
    kv::RotateBitmap(self, self, 2, 2, kPi / 2);
    EXPECT_EQ(self.Pixel(0, 1), image.Pixel(3, 0));
    EXPECT_EQ(self.Pixel(3, 3), image.Pixel(1, 3));
}

TEST(PixelKernels, RotateBitmapWrapsItsOffsetsAtSixteenBits) {
    // hi() keeps 16 bits: at u = 32768 the offset wraps to -32768 and the source column
    // falls outside the picture, so that pixel keeps its value.
    const int w = 32800;
    Bitmap image(w, 2), screen(w, 2);
    for (int x = 0; x < w; ++x) image.SetPixel(x, 0, static_cast<uint32_t>(x) + 1);
    kv::RotateBitmap(screen, image, 0, 0, 0.0L);
    EXPECT_EQ(screen.Pixel(32766, 1), 32768u);
    EXPECT_EQ(screen.Pixel(32767, 1), 0u);
    EXPECT_EQ(screen.Pixel(32790, 1), 0u);
}

TEST(PixelKernels, RotateBitmapRunsMatchThePixelByPixelRotation) {
    // RotateBitmap copies one clipped run per row; each pixel must come out as the
    // per-pixel definition with its 32-bit wrap-around gives it, for any pivot (inside,
    // outside or far from the picture) and any angle, runs of every length included.
    auto reference = [](kv::Bitmap& dest, const kv::Bitmap& source, int32_t cx, int32_t cy, long double angle) {
        const uint32_t c = static_cast<uint32_t>(static_cast<int32_t>(kv::Trunc(std::cos(-angle) * 65536.0L)));
        const uint32_t s = static_cast<uint32_t>(static_cast<int32_t>(kv::Trunc(std::sin(-angle) * 65536.0L)));
        const int w = source.Width(), h = source.Height();
        for (int r = 0; r < h; ++r)
            for (int x = 0; x < w; ++x) {
                const uint32_t u = static_cast<uint32_t>(x) + 1u - static_cast<uint32_t>(cx);
                const uint32_t v = static_cast<uint32_t>(h) - static_cast<uint32_t>(r) - static_cast<uint32_t>(cy);
                const int64_t sx = cx + static_cast<int16_t>((u * c - v * s) >> 16);
                const int64_t sy = cy + static_cast<int16_t>((u * s + v * c) >> 16);
                if (sx >= 0 && sx < w && sy >= 0 && sy < h)
                    dest.SetPixel(x, r, source.Pixel(static_cast<int>(sx), h - 1 - static_cast<int>(sy)));
            }
    };
    const std::pair<int, int> sizes[] = {{1, 1}, {7, 5}, {64, 48}, {33, 70}};
    const long double angles[] = {0, 0.3L, -0.3L, kPi / 4, kPi / 2, -kPi / 2, kPi, 2.5L, -2, 1e-4L};
    for (auto [w, h] : sizes) {
        const kv::Bitmap image = Numbered(w, h);
        const std::pair<int, int> pivots[] = {{-1, -1}, {w, h}, {w / 2, h / 3}, {-50, 2 * h}, {1000, -1000}};
        for (auto [cx, cy] : pivots)
            for (long double a : angles) {
                kv::Bitmap expected = Filled(w, h, kOldColour), got = expected;
                reference(expected, image, cx, cy, a);
                kv::RotateBitmap(got, image, cx, cy, a);
                ASSERT_EQ(got, expected) << w << "x" << h << " about " << cx << "," << cy << " by " << static_cast<double>(a);
            }
    }
}

}  // namespace
