// The built-in face for text in fonts a movie does not embed.
#include <gtest/gtest.h>

#include <algorithm>

#include "graphics/Bitmap.h"
#include "movies/DeviceFont.h"
#include "movies/FrameRenderer.h"
#include "tests/unit/movies/ScriptFixtures.h"

namespace {

using kv::movies::DeviceFont;
using kv::movies::Font;

int GlyphOf(const Font& f, char16_t code) {
    const auto it = std::find(f.Codes.begin(), f.Codes.end(), code);
    return it == f.Codes.end() ? -1 : static_cast<int>(it - f.Codes.begin());
}

TEST(DeviceFont, HoldsTheLatinCharactersWithOutlinesAndMetrics) {
    const Font& f = DeviceFont();
    ASSERT_TRUE(f.HasLayout);
    EXPECT_EQ(f.EmSize, 20480);
    ASSERT_EQ(f.Glyphs.size(), f.Codes.size());
    ASSERT_EQ(f.Advances.size(), f.Codes.size());
    // an ascent of about three quarters of the em and a descent of about a quarter
    EXPECT_GT(f.Ascent, 0.7f * 20480);
    EXPECT_LT(f.Ascent, 1.0f * 20480);
    EXPECT_GT(f.Descent, 0.15f * 20480);
    EXPECT_LT(f.Descent, 0.35f * 20480);
    for (char16_t c : {u'A', u'g', u'0', u'~', u'\u00E9', u'\u00DF', u'\u20AC', u'\u2019'}) {
        const int g = GlyphOf(f, c);
        ASSERT_GE(g, 0) << "no glyph for U+" << std::hex << static_cast<int>(c);
        EXPECT_FALSE(f.Glyphs[static_cast<size_t>(g)].Paths.empty()) << "U+" << std::hex << static_cast<int>(c);
    }
    // a space has a width and no outline; a capital sits on the baseline (y grows down)
    const int space = GlyphOf(f, u' ');
    ASSERT_GE(space, 0);
    EXPECT_TRUE(f.Glyphs[static_cast<size_t>(space)].Paths.empty());
    EXPECT_GT(f.Advances[static_cast<size_t>(space)], 0);
    const auto& h = f.Glyphs[static_cast<size_t>(GlyphOf(f, u'H'))].Bounds;
    EXPECT_EQ(h.YMax, 0);
    EXPECT_LT(h.YMin, -0.6f * 20480);
    // every contour closes on itself (an open one would leak its fill along the row)
    for (size_t g = 0; g < f.Glyphs.size(); ++g)
        for (const auto& path : f.Glyphs[g].Paths) {
            ASSERT_FALSE(path.Edges.empty());
            EXPECT_EQ(path.Edges.back().To.X, path.Start.X) << "glyph of U+" << std::hex << f.Codes[g];
            EXPECT_EQ(path.Edges.back().To.Y, path.Start.Y) << "glyph of U+" << std::hex << f.Codes[g];
        }
    // proportional: an M is wider than an i
    EXPECT_GT(f.Advances[static_cast<size_t>(GlyphOf(f, u'M'))], 2 * f.Advances[static_cast<size_t>(GlyphOf(f, u'i'))]);
}

// Static text in a font of no outlines (DefineFont of empty glyphs coded "H" and "I" by
// DefineFontInfo): its characters are drawn in the device font, where the record puts them.
TEST(DeviceFont, DrawsStaticTextOfAFontWithoutOutlines) {
    namespace swf = kv::test::swf;
    const swf::Bytes empty = swf::BitWriter().U8(0x10).U8(0).Data();
    const swf::Bytes font = swf::BitWriter().U16(1).U16(4).U16(static_cast<uint32_t>(4 + empty.size()))
                                .Append(empty).Append(empty).Data();
    const swf::Bytes info = swf::BitWriter().U16(1).U8(4).Append({'_', 's', 'a', 'n'}).U8(0).U8('H').U8('I').Data();
    // "HI", 40 pixels high, its baseline at y 50 from x 20, 30 pixels a character
    swf::BitWriter text;
    text.U16(2).Rect(0, 2000, -1000, 400).Matrix(1, 0, 0, 1, 0, 0).U8(1).U8(12);
    text.U8(0x80 | 0x08 | 0x04 | 0x02 | 0x01).U16(1).Rgb({0, 0, 0}).U16(400).U16(1000).U16(800);
    text.U8(2).Bits(0, 1).SignedBits(600, 12).Bits(1, 1).SignedBits(600, 12);
    text.U8(0);
    kv::test::script::ScriptPlayer player({swf::Tag(swf::kDefineFont, font), swf::Tag(swf::kDefineFontInfo, info),
                                           swf::Tag(swf::kDefineText, text.Data()),
                                           swf::Place({.Depth = 1, .Id = 2}), swf::ShowFrame(), swf::EndTag()},
                                          8);
    kv::movies::FrameRenderer renderer;
    kv::Bitmap b(550, 400);  // the stage, a pixel a pixel
    renderer.Render(*player.Player, b, kv::Rect{0, 0, 550, 400}, kv::movies::Rgba{255, 255, 255, 255});
    int inH = 0, inI = 0, outside = 0;
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 550; ++x) {
            if ((b.Pixel(x, y) & 0xFF) > 128) continue;  // light
            if (y >= 18 && y <= 50 && x >= 20 && x < 50) ++inH;
            else if (y >= 18 && y <= 50 && x >= 50 && x < 62) ++inI;
            else ++outside;
        }
    EXPECT_GT(inH, 200) << "two stems and a bar";
    EXPECT_GT(inI, 80) << "one stem";
    EXPECT_EQ(outside, 0);
}

}  // namespace
