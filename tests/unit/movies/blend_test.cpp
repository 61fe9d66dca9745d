// The blend modes' arithmetic on premultiplied pixels, worked by hand: a row of seven equal
// pixels goes through both the four-at-a-time kernels and the one-at-a-time tail, and every
// pixel must come out the same.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "movies/Blend.h"

namespace {

using kv::movies::blend::BlendMode;

struct Case {
    BlendMode Mode;
    uint32_t Source, Target, Expected;
};

TEST(BlendModes, EachModeWorkedByHand) {
    // s = R 128 G 64 B 32, d = R 64 G 192 B 255, both opaque
    const uint32_t s = 0xFF804020u, d = 0xFF40C0FFu;
    // h = R 64 premultiplied at half alpha, over a dark blue
    const uint32_t h = 0x80400000u, blue = 0xFF000080u;
    const Case cases[] = {
        {BlendMode::Normal, s, d, s},
        {BlendMode::Normal, h, blue, 0xFF400040u},       // blue * 127 / 255
        {BlendMode::Multiply, s, d, 0xFF203020u},        // s * d / 255
        {BlendMode::Screen, s, d, 0xFFA0D0FFu},          // s + d - s * d / 255
        {BlendMode::Screen, h, blue, 0xFF400080u},
        {BlendMode::Lighten, s, d, 0xFF80C0FFu},
        {BlendMode::Darken, s, d, 0xFF404020u},
        {BlendMode::Difference, s, d, 0xFF4080DFu},
        {BlendMode::Add, s, d, 0xFFC0FFFFu},
        {BlendMode::Add, h, blue, 0xFF400080u},
        {BlendMode::Subtract, s, d, 0xFF0080DFu},        // d - s, not below 0
        {BlendMode::Invert, s, d, 0xFFBF3F00u},          // 255 - d
        {BlendMode::Overlay, s, d, 0xFF40A0FFu},         // by the target: R low, G and B high
        {BlendMode::Hardlight, s, d, 0xFF406040u},       // by the source: R high, G and B low
        {BlendMode::Alpha, s, d, d},
        {BlendMode::Erase, s, d, 0u},
    };
    for (const Case& c : cases) {
        std::vector<uint32_t> target(7, c.Target);
        const std::vector<uint32_t> source(7, c.Source);
        kv::movies::blend::BlendRow(target.data(), source.data(), 7, c.Mode, nullptr);
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ(target[i], c.Expected) << "mode " << static_cast<int>(c.Mode) << " pixel " << i << std::hex
                                             << " got 0x" << target[i];
    }
}

TEST(BlendModes, CoverageScalesTheSourceAndZeroLeavesTheTarget) {
    const uint32_t s = 0xFF804020u, d = 0xFF40C0FFu;
    for (BlendMode mode : {BlendMode::Screen, BlendMode::Add, BlendMode::Multiply}) {
        std::vector<uint32_t> target(5, d), plain(5, d);
        const std::vector<uint32_t> source(5, s), half(5, kv::movies::blend::MulPixel(s, 128));
        const uint8_t covers[5] = {0, 128, 128, 128, 0};
        kv::movies::blend::BlendRow(target.data(), source.data(), 5, mode, covers);
        kv::movies::blend::BlendRow(plain.data(), half.data(), 5, mode, nullptr);
        EXPECT_EQ(target[0], d);
        EXPECT_EQ(target[4], d);
        for (int i = 1; i < 4; ++i) EXPECT_EQ(target[i], plain[i]) << "mode " << static_cast<int>(mode);
    }
}

}  // namespace
