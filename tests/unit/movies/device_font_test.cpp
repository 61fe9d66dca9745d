// The built-in face for text in fonts a movie does not embed.
#include <gtest/gtest.h>

#include <algorithm>

#include "movies/DeviceFont.h"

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
    // proportional: an M is wider than an i
    EXPECT_GT(f.Advances[static_cast<size_t>(GlyphOf(f, u'M'))], 2 * f.Advances[static_cast<size_t>(GlyphOf(f, u'i'))]);
}

}  // namespace
