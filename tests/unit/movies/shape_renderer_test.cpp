// Drawing shapes: the two-sided fill model, each paint at chosen points, lines, masks and
// the limits of the drawing.
#include "movies/ShapeRenderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "RasterFixtures.h"
#include "movies/Paint.h"

namespace kv::movies {
namespace {

constexpr float kTwips = 20;  // twips a pixel at scale 1
const Matrix kPixels = Matrix::Scale(1 / kTwips, 1 / kTwips);

// A straight path through pixel points (stored in twips).
Path PathOf(std::vector<PointF> points, uint32_t fill0, uint32_t fill1 = 0, uint32_t line = 0) {
    Path p;
    p.Fill0 = fill0;
    p.Fill1 = fill1;
    p.Line = line;
    p.Start = {points[0].X * kTwips, points[0].Y * kTwips};
    for (size_t i = 1; i < points.size(); ++i) {
        Edge e;
        e.To = {points[i].X * kTwips, points[i].Y * kTwips};
        p.Edges.push_back(e);
    }
    return p;
}

// A closed rectangle path (pixels).
Path RectPath(float l, float t, float r, float b, uint32_t fill0, uint32_t fill1 = 0, uint32_t line = 0) {
    return PathOf({{l, t}, {r, t}, {r, b}, {l, b}, {l, t}}, fill0, fill1, line);
}

FillStyle Solid(Rgba c) {
    FillStyle f;
    f.Color = c;
    return f;
}

Shape OneFill(const FillStyle& fill, float l, float t, float r, float b) {
    Shape s;
    s.Fills.push_back(fill);
    s.Paths.push_back(RectPath(l, t, r, b, 1));
    return s;
}

DrawParams Params(const Matrix& m = kPixels) {
    DrawParams p;
    p.ToPixels = m;
    return p;
}

// Premultiplied pixel as B, G, R, A values for messages.
struct Px {
    int B, G, R, A;
    explicit Px(uint32_t v) : B(v & 0xFF), G((v >> 8) & 0xFF), R((v >> 16) & 0xFF), A(v >> 24) {}
};

::testing::AssertionResult Near(uint32_t actual, uint32_t expected, int tolerance = 1) {
    const Px a(actual), e(expected);
    if (std::abs(a.B - e.B) <= tolerance && std::abs(a.G - e.G) <= tolerance && std::abs(a.R - e.R) <= tolerance &&
        std::abs(a.A - e.A) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "BGRA " << a.B << "," << a.G << "," << a.R << "," << a.A << " expected "
                                         << e.B << "," << e.G << "," << e.R << "," << e.A;
}

uint32_t Grey(int v, int a = 255) {
    return static_cast<uint32_t>(a) << 24 | static_cast<uint32_t>(v) << 16 | static_cast<uint32_t>(v) << 8 |
           static_cast<uint32_t>(v);
}

// ---- two-sided fills --------------------------------------------------------------------

TEST(ShapeRenderer, NeighbouringFillsMeetWithoutASeamAndReversedInnerPathsCutHoles) {
    const Rgba blue{0, 0, 255, 255};
    Shape s;
    s.Fills = {Solid(blue), Solid(blue)};
    // Left square (style 1) and right square (style 2) share the edge x = 10, stored once
    // with style 1 on its left and style 2 on its right.
    s.Paths.push_back(PathOf({{10, 10}, {0, 10}, {0, 0}, {10, 0}}, 1));
    s.Paths.push_back(PathOf({{10, 0}, {10, 10}}, 1, 2));
    s.Paths.push_back(PathOf({{10, 0}, {20, 0}, {20, 10}, {10, 10}}, 2));
    Bitmap target(24, 12);
    DrawShape(target, s, Params());
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 24; ++x)
            ASSERT_EQ(target.Pixel(x, y), x < 20 && y < 10 ? 0xFF0000FFu : 0u) << x << "," << y;
    // The shared edge through the middle of pixels, slanted: still no seam, on a clear
    // target or over another colour, and none in a mask made from the shape.
    s.Paths[0] = PathOf({{10.5f, 10}, {0, 10}, {0, 0}, {9.25f, 0}}, 1);
    s.Paths[1] = PathOf({{9.25f, 0}, {10.5f, 10}}, 1, 2);
    s.Paths[2] = PathOf({{9.25f, 0}, {20, 0}, {20, 10}, {10.5f, 10}}, 2);
    Bitmap clear(24, 12);
    Bitmap red = test::Filled(24, 12, 0xFFFF0000u);
    DrawShape(clear, s, Params());
    DrawShape(red, s, Params());
    CoverageMask mask(24, 12);
    DrawShapeToMask(mask, s, kPixels);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x) {
            ASSERT_EQ(clear.Pixel(x, y), 0xFF0000FFu) << x << "," << y;
            ASSERT_EQ(red.Pixel(x, y), 0xFF0000FFu) << x << "," << y;
            ASSERT_EQ(mask.Row(y)[x], 255) << x << "," << y;
        }
    // Two different colours share the edge pixels in proportion.
    s.Fills[1] = Solid({0, 255, 0, 255});
    Bitmap mixed(24, 12);
    DrawShape(mixed, s, Params());
    // In row 4 the edge runs from x = 9.75 to 9.875: 81% of pixel 9 is blue, 19% green.
    EXPECT_TRUE(Near(mixed.Pixel(9, 4), 0xFF0030CFu, 2));

    // A square with a reversed square inside: a ring, the hole untouched.
    Shape ring;
    ring.Fills = {Solid(blue)};
    ring.Paths.push_back(RectPath(2, 2, 22, 22, 1));
    ring.Paths.push_back(PathOf({{8, 8}, {8, 16}, {16, 16}, {16, 8}, {8, 8}}, 1));
    Bitmap t2 = test::Filled(24, 24, 0xFF00FF00u);
    DrawShape(t2, ring, Params());
    EXPECT_EQ(t2.Pixel(12, 12), 0xFF00FF00u);
    EXPECT_EQ(t2.Pixel(4, 12), 0xFF0000FFu);
    EXPECT_EQ(t2.Pixel(1, 12), 0xFF00FF00u);
}

TEST(ShapeRenderer, ContoursTurningTheSameWayCutHolesUnlessTheShapeAsksForNonZeroWinding) {
    // an outer and an inner square, both with the fill on the same side
    Shape s = OneFill(Solid({255, 0, 0, 255}), 0, 0, 16, 16);
    s.Paths.push_back(RectPath(4, 4, 12, 12, 1));
    for (bool nonZero : {false, true}) {
        s.NonZeroWinding = nonZero;
        Bitmap target(16, 16);
        DrawShape(target, s, Params());
        EXPECT_EQ(target.Pixel(2, 2), 0xFFFF0000u);
        EXPECT_EQ(target.Pixel(8, 8), nonZero ? 0xFFFF0000u : 0u) << (nonZero ? "non-zero" : "even-odd");
    }
}

TEST(ShapeRenderer, EdgesWithOneStyleOnBothSidesOrOnTheRightAlone) {
    const Rgba red{255, 0, 0, 255};
    Shape s;
    s.Fills = {Solid(red)};
    s.Paths.push_back(RectPath(2, 2, 10, 10, 0, 1));  // the fill on the right of the edges
    s.Paths.push_back(PathOf({{4, 6}, {8, 6}}, 1, 1));  // inside the fill: bounds nothing
    Bitmap target(12, 12);
    DrawShape(target, s, Params());
    EXPECT_EQ(target.Pixel(5, 5), 0xFFFF0000u);
    EXPECT_EQ(target.Pixel(5, 6), 0xFFFF0000u);
    EXPECT_EQ(target.Pixel(11, 5), 0u);
}

TEST(ShapeRenderer, AnUnclosedRegionIsClosedAndLeavesNoStreak) {
    // Three sides of a square; the fourth is missing from the file.
    Shape s;
    s.Fills = {Solid({255, 255, 255, 255})};
    s.Paths.push_back(PathOf({{2, 2}, {10, 2}, {10, 10}, {2, 10}}, 1));
    Bitmap target(20, 12);
    DrawShape(target, s, Params());
    EXPECT_EQ(target.Pixel(5, 5), 0xFFFFFFFFu);
    EXPECT_EQ(target.Pixel(15, 5), 0u);
    EXPECT_EQ(target.Pixel(1, 5), 0u);
}

TEST(ShapeRenderer, HalfCoveredEdgesBlendOverWhatIsThere) {
    Bitmap target = test::Filled(16, 8, 0xFF000000u);  // opaque black
    DrawShape(target, OneFill(Solid({255, 255, 255, 255}), 2.5f, 2, 8.5f, 6), Params());
    EXPECT_EQ(target.Pixel(2, 3), Grey(128));
    EXPECT_EQ(target.Pixel(5, 3), Grey(255));
    EXPECT_EQ(target.Pixel(8, 3), Grey(128));
    // Over transparent pixels the alpha byte carries the coverage.
    Bitmap clear(16, 8);
    DrawShape(clear, OneFill(Solid({255, 255, 255, 255}), 2.5f, 2, 8.5f, 6), Params());
    EXPECT_EQ(clear.Pixel(2, 3), Grey(128, 128));
    // A translucent colour over white.
    Bitmap white = test::Filled(16, 8, 0xFFFFFFFFu);
    DrawShape(white, OneFill(Solid({255, 0, 0, 128}), 0, 0, 16, 8), Params());
    EXPECT_TRUE(Near(white.Pixel(4, 4), 0xFFFF7F7Fu));
}

// ---- paints -----------------------------------------------------------------------------

TEST(ShapeRenderer, SolidColoursPassThroughTheColourTransform) {
    Bitmap target(8, 8);
    DrawParams p = Params();
    p.Colors.Mul[0] = 0.5f;   // red halved
    p.Colors.Add[2] = 20;     // blue raised
    p.Colors.Mul[3] = 0.5f;   // alpha halved
    DrawShape(target, OneFill(Solid({200, 100, 50, 255}), 0, 0, 8, 8), p);
    // Straight (100, 100, 70, 128), premultiplied.
    EXPECT_TRUE(Near(target.Pixel(3, 3), 128u << 24 | 50u << 16 | 50u << 8 | 35u));
}

FillStyle BlackToWhite(FillKind kind, const Matrix& m, Gradient::Spread spread = Gradient::Spread::Pad) {
    FillStyle f;
    f.Kind = kind;
    f.FillMatrix = m;
    f.Gradients.SpreadMode = spread;
    f.Gradients.Stops = {{0, {0, 0, 0, 255}}, {255, {255, 255, 255, 255}}};
    return f;
}

// The gradient square (-16384..16384) onto pixels cx - r .. cx + r (both axes).
Matrix SquareTo(float cx, float cy, float r) {
    const float k = r * kTwips / 16384;
    return {k, 0, 0, k, cx * kTwips, cy * kTwips};
}

TEST(ShapeRenderer, LinearGradientsSpreadBeyondTheirEnds) {
    // The gradient runs over pixels 16..48 of a 64-pixel row.
    struct Case {
        Gradient::Spread spread;
        double (*fold)(double);
    };
    const Case cases[] = {
        {Gradient::Spread::Pad, [](double t) { return std::clamp(t, 0.0, 1.0); }},
        {Gradient::Spread::Repeat, [](double t) { return t - std::floor(t); }},
        {Gradient::Spread::Reflect, [](double t) { const double m = std::fmod(std::fabs(t), 2.0); return m > 1 ? 2 - m : m; }},
    };
    for (const Case& c : cases) {
        Bitmap target(64, 4);
        DrawShape(target, OneFill(BlackToWhite(FillKind::LinearGradient, SquareTo(32, 2, 16), c.spread), 0, 0, 64, 4), Params());
        for (int x : {0, 8, 16, 24, 31, 32, 40, 47, 52, 63}) {
            const double t = (x + 0.5 - 16) / 32;
            const int v = static_cast<int>(std::lround(c.fold(t) * 255));
            EXPECT_TRUE(Near(target.Pixel(x, 1), Grey(v), 2)) << "x=" << x << " spread " << static_cast<int>(c.spread);
        }
    }
    // Mixed in linear light, halfway from black to white is sRGB 188, not 128; the colour
    // transform applies to the mixed colours.
    FillStyle linear = BlackToWhite(FillKind::LinearGradient, SquareTo(32.5f, 2, 16));
    linear.Gradients.InterpolationMode = Gradient::Interpolation::LinearRgb;
    Bitmap target(64, 4);
    DrawShape(target, OneFill(linear, 0, 0, 64, 4), Params());
    EXPECT_TRUE(Near(target.Pixel(32, 1), Grey(188), 2));
    DrawParams p = Params();
    p.Colors.Mul[1] = 0;  // no green
    DrawShape(target, OneFill(BlackToWhite(FillKind::LinearGradient, SquareTo(32.5f, 2, 16)), 0, 0, 64, 4), p);
    EXPECT_TRUE(Near(target.Pixel(32, 1), 0xFF800080u, 2));
}

TEST(ShapeRenderer, RadialAndFocalGradientsMeasureFromTheirCentreAndFocus) {
    Bitmap radial(64, 17);
    DrawShape(radial, OneFill(BlackToWhite(FillKind::RadialGradient, SquareTo(32.5f, 8.5f, 8)), 0, 0, 64, 17), Params());
    EXPECT_TRUE(Near(radial.Pixel(32, 8), Grey(0)));
    EXPECT_TRUE(Near(radial.Pixel(36, 8), Grey(128), 2));     // 4 of 8 pixels out
    EXPECT_TRUE(Near(radial.Pixel(32, 12), Grey(128), 2));    // the same below
    EXPECT_TRUE(Near(radial.Pixel(35, 11), Grey(135), 2));    // 3 * sqrt(2) out
    EXPECT_TRUE(Near(radial.Pixel(50, 8), Grey(255)));        // beyond: padded

    FillStyle focal = BlackToWhite(FillKind::FocalGradient, SquareTo(32.5f, 8.5f, 8));
    focal.Gradients.FocalPoint = 0.5f;  // at x = 36.5
    Bitmap f(64, 17);
    DrawShape(f, OneFill(focal, 0, 0, 64, 17), Params());
    EXPECT_TRUE(Near(f.Pixel(36, 8), Grey(0)));
    EXPECT_TRUE(Near(f.Pixel(38, 8), Grey(128), 2));   // halfway from the focus to the circle (40.5)
    EXPECT_TRUE(Near(f.Pixel(28, 8), Grey(170), 2));   // 8 of the 12 pixels to the circle (24.5)
    EXPECT_TRUE(Near(f.Pixel(32, 8), Grey(85), 2));    // 4 of 12
    EXPECT_TRUE(Near(f.Pixel(36, 4), Grey(147), 2));   // straight up: 4 of the 6.93 to the circle
}

// ---- bitmap fills ---------------------------------------------------------------------

class Bitmaps final : public BitmapSource {
public:
    const Bitmap* Find(uint16_t id) const override {
        auto it = items.find(id);
        return it == items.end() ? nullptr : &it->second;
    }
    std::map<uint16_t, Bitmap> items;
};

// 4 x 4 opaque pixels, each its own colour: red = 60 * column, green = 60 * row.
Bitmap Checker() {
    Bitmap b(4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) b.SetPixel(x, y, 0xFF000000u | static_cast<uint32_t>(60 * x) << 16 | static_cast<uint32_t>(60 * y) << 8);
    return b;
}

uint32_t CheckerAt(int x, int y) { return 0xFF000000u | static_cast<uint32_t>(60 * x) << 16 | static_cast<uint32_t>(60 * y) << 8; }

// a + (b - a) * f for each channel.
uint32_t Mix(uint32_t a, uint32_t b, double f) {
    const Px pa(a), pb(b);
    auto ch = [&](int u, int v) { return static_cast<uint32_t>(std::lround(u + (v - u) * f)); };
    return ch(pa.A, pb.A) << 24 | ch(pa.R, pb.R) << 16 | ch(pa.G, pb.G) << 8 | ch(pa.B, pb.B);
}

FillStyle BitmapFill(const Matrix& m, bool repeat, bool smooth) {
    FillStyle f;
    f.Kind = FillKind::Bitmap;
    f.BitmapId = 7;
    f.FillMatrix = m;
    f.Repeat = repeat;
    f.Smooth = smooth;
    return f;
}

TEST(ShapeRenderer, BitmapFillsRepeatOrExtendTheirEdgesNearestOrSmoothed) {
    Bitmaps bitmaps;
    bitmaps.items[7] = Checker();
    DrawParams p = Params();
    p.Bitmaps = &bitmaps;
    const Matrix four = Matrix::Scale(4 * kTwips, 4 * kTwips);  // a bitmap pixel is 4 x 4 target pixels
    struct Case {
        bool repeat, smooth;
        int x, y;
        uint32_t expected;
    };
    const Case cases[] = {
        {true, false, 6, 1, CheckerAt(1, 0)},
        {true, false, 17, 1, CheckerAt(0, 0)},    // wrapped round
        {false, false, 17, 1, CheckerAt(3, 0)},   // the edge extended
        {false, false, 30, 30, CheckerAt(3, 3)},
        {true, false, 21, 13, CheckerAt(1, 3)},
        // Smoothed: pixel (6, 1) samples (1.125, -0.125): an eighth of the way to column 2,
        // and above row 0 by an eighth, where repeating meets row 3 and clipping row 0.
        {true, true, 6, 1, Mix(Mix(CheckerAt(1, 3), CheckerAt(2, 3), 0.125), Mix(CheckerAt(1, 0), CheckerAt(2, 0), 0.125), 0.875)},
        {false, true, 6, 1, Mix(CheckerAt(1, 0), CheckerAt(2, 0), 0.125)},
        // Pixel (15, 5) samples (3.375, 0.875): repeating blends column 3 with column 0.
        {true, true, 15, 5, Mix(Mix(CheckerAt(3, 0), CheckerAt(0, 0), 0.375), Mix(CheckerAt(3, 1), CheckerAt(0, 1), 0.375), 0.875)},
        {false, true, 15, 5, Mix(CheckerAt(3, 0), CheckerAt(3, 1), 0.875)},
    };
    for (const Case& c : cases) {
        Bitmap target(32, 32);
        DrawShape(target, OneFill(BitmapFill(four, c.repeat, c.smooth), 0, 0, 32, 32), p);
        EXPECT_TRUE(Near(target.Pixel(c.x, c.y), c.expected, 2))
            << c.x << "," << c.y << (c.repeat ? " repeat" : " clip") << (c.smooth ? " smooth" : " nearest");
    }
    // Low quality draws smoothed fills as nearest.
    p.HighQuality = false;
    Bitmap target(32, 32);
    DrawShape(target, OneFill(BitmapFill(four, true, true), 0, 0, 32, 32), p);
    EXPECT_EQ(target.Pixel(6, 1), CheckerAt(1, 0));
}

TEST(ShapeRenderer, RotatedBitmapFillsAndMissingBitmaps) {
    Bitmaps bitmaps;
    bitmaps.items[7] = Checker();
    DrawParams p = Params();
    p.Bitmaps = &bitmaps;
    // A quarter turn: bitmap (u, v) lands at (16 - 4v, 4u) pixels.
    const Matrix turn{0, 4 * kTwips, -4 * kTwips, 0, 16 * kTwips, 0};
    Bitmap target(16, 16);
    DrawShape(target, OneFill(BitmapFill(turn, false, false), 0, 0, 16, 16), p);
    for (int v = 0; v < 4; ++v)
        for (int u = 0; u < 4; ++u)
            EXPECT_EQ(target.Pixel(16 - 4 * v - 2, 4 * u + 2), CheckerAt(u, v)) << u << "," << v;
    // Smoothed and turned: pixel (9, 6) samples (1.125, 1.125).
    Bitmap smooth(16, 16);
    DrawShape(smooth, OneFill(BitmapFill(turn, false, true), 0, 0, 16, 16), p);
    EXPECT_TRUE(Near(smooth.Pixel(9, 6),
                     Mix(Mix(CheckerAt(1, 1), CheckerAt(2, 1), 0.125), Mix(CheckerAt(1, 2), CheckerAt(2, 2), 0.125), 0.125), 2));

    // A fill naming no bitmap paints nothing.
    Bitmap empty = test::Filled(8, 8, 0xFF123456u);
    DrawShape(empty, OneFill(BitmapFill(turn, true, true), 0, 0, 8, 8), Params());
    FillStyle other = BitmapFill(turn, true, true);
    other.BitmapId = 9;
    DrawShape(empty, OneFill(other, 0, 0, 8, 8), p);
    EXPECT_EQ(empty, test::Filled(8, 8, 0xFF123456u));
}

TEST(ShapeRenderer, BitmapPixelsPassThroughTheColourTransform) {
    Bitmaps bitmaps;
    Bitmap b(2, 1);
    b.SetPixel(0, 0, 0xFFC86432u);  // straight and premultiplied: (200, 100, 50), opaque
    b.SetPixel(1, 0, 0x80402010u);  // half alpha: straight (128, 64, 32)
    bitmaps.items[7] = b;
    DrawParams p = Params();
    p.Bitmaps = &bitmaps;
    p.Colors.Mul[0] = 0.5f;  // red halved
    p.Colors.Add[1] = 10;    // green raised
    const Matrix four = Matrix::Scale(4 * kTwips, 4 * kTwips);
    Bitmap target(8, 4);
    DrawShape(target, OneFill(BitmapFill(four, false, false), 0, 0, 8, 4), p);
    EXPECT_TRUE(Near(target.Pixel(1, 1), 0xFF646E32u));
    // (64, 74, 32) straight at alpha 128: premultiplied (32, 37, 16).
    EXPECT_TRUE(Near(target.Pixel(5, 1), 0x80202510u));
}

// ---- lines --------------------------------------------------------------------------------

LineStyle Line(uint16_t width, Rgba c = {255, 255, 255, 255}) {
    LineStyle l;
    l.Width = width;
    l.Color = c;
    l.StartCap = l.EndCap = LineStyle::Cap::None;
    return l;
}

// The rows of column x that the shape's line covers fully, and those it covers in part.
std::pair<int, int> ColumnCoverage(const Bitmap& b, int x) {
    int full = 0, part = 0;
    for (int y = 0; y < b.Height(); ++y) {
        const uint32_t a = b.Pixel(x, y) >> 24;
        if (a == 255) ++full;
        else if (a > 0) ++part;
    }
    return {full, part};
}

TEST(ShapeRenderer, LineWidthsScaleWithTheMatrixAndNeverGoBelowOnePixel) {
    struct Case {
        uint16_t width;  // twips
        Matrix m;
        int full;        // rows covered fully at the line's middle
        float stage = 0; // when set, the line does not scale with its shape, only with the stage
    };
    const Case cases[] = {
        {80, kPixels, 4},
        {80, Matrix::Scale(2 / kTwips, 2 / kTwips), 8},
        {80, Matrix::Scale(4 / kTwips, 1 / kTwips), 8},     // geometric mean 2
        {0, Matrix::Scale(10 / kTwips, 10 / kTwips), 1},    // hairline
        {5, kPixels, 1},                                    // a quarter pixel: one pixel
        {80, Matrix::Scale(4 / kTwips, 4 / kTwips), 4, 1 / kTwips},  // not scaling: the stage's 4 px
        {80, Matrix::Scale(4 / kTwips, 4 / kTwips), 8, 2 / kTwips},  // on a stage drawn twice as large
    };
    for (const Case& c : cases) {
        Shape s;
        s.Lines.push_back(Line(c.width));
        s.Lines.back().NoHScale = s.Lines.back().NoVScale = c.stage > 0;
        // Along y = 16 px in the target (16.5 for odd widths, so that edges fall between rows).
        const float y = (c.full % 2 ? 16.5f : 16.0f) / (c.m.D * kTwips);
        const float x0 = 2 / (c.m.A * kTwips), x1 = 30 / (c.m.A * kTwips);
        s.Paths.push_back(PathOf({{x0, y}, {x1, y}}, 0, 0, 1));
        Bitmap target(32, 32);
        DrawParams params = Params(c.m);
        params.StageScale = c.stage;
        DrawShape(target, s, params);
        const auto [full, part] = ColumnCoverage(target, 16);
        EXPECT_EQ(full, c.full) << c.width << " twips";
        EXPECT_EQ(part, 0) << c.width << " twips";
    }
}

TEST(ShapeRenderer, LinesGoOverFillsJoinAcrossPathsAndMayCarryAFill) {
    Shape s;
    s.Fills.push_back(Solid({0, 0, 255, 255}));
    LineStyle red = Line(80, {255, 0, 0, 255});
    red.JoinStyle = LineStyle::Join::Miter;
    s.Lines.push_back(red);
    // The square's four sides as four paths, the fill on their left, the line on them.
    const PointF corners[] = {{8, 8}, {24, 8}, {24, 24}, {8, 24}, {8, 8}};
    for (int i = 0; i < 4; ++i) s.Paths.push_back(PathOf({corners[i], corners[i + 1]}, 1, 0, 1));
    Bitmap target(32, 32);
    DrawShape(target, s, Params());
    EXPECT_EQ(target.Pixel(16, 16), 0xFF0000FFu);  // the fill inside
    EXPECT_EQ(target.Pixel(16, 9), 0xFFFF0000u);   // the line over the fill's edge
    EXPECT_EQ(target.Pixel(6, 6), 0xFFFF0000u);    // mitred corners, also where the paths start and end
    EXPECT_EQ(target.Pixel(25, 6), 0xFFFF0000u);
    EXPECT_EQ(target.Pixel(16, 4), 0u);

    // A line painted with a gradient fill.
    Shape g;
    LineStyle filled = Line(160);
    filled.HasFill = true;
    filled.Fill = BlackToWhite(FillKind::LinearGradient, SquareTo(16, 16, 16));
    g.Lines.push_back(filled);
    g.Paths.push_back(PathOf({{0, 16}, {32, 16}}, 0, 0, 1));
    Bitmap t2(32, 32);
    DrawShape(t2, g, Params());
    EXPECT_TRUE(Near(t2.Pixel(4, 16), Grey(36), 2));
    EXPECT_TRUE(Near(t2.Pixel(28, 16), Grey(227), 2));
    EXPECT_EQ(t2.Pixel(16, 4), 0u);
}

// ---- masks and limits -------------------------------------------------------------------

TEST(ShapeRenderer, MasksTakeTheShapesCoverageAndLimitDrawing) {
    CoverageMask mask(32, 16);
    DrawShapeToMask(mask, OneFill(Solid({1, 2, 3, 4}), 4.5f, 0, 12, 16), kPixels);
    DrawShapeToMask(mask, OneFill(Solid({1, 2, 3, 4}), 20, 0, 28, 16), kPixels);
    EXPECT_EQ(mask.Row(5)[4], 128);
    EXPECT_EQ(mask.Row(5)[8], 255);
    EXPECT_EQ(mask.Row(5)[16], 0);
    EXPECT_EQ(mask.Row(5)[24], 255);

    Bitmap target(32, 16);
    DrawParams p = Params();
    p.Clip = &mask;
    DrawShape(target, OneFill(Solid({255, 255, 255, 255}), 0, 0, 32, 16), p);
    EXPECT_EQ(target.Pixel(2, 5), 0u);
    EXPECT_EQ(target.Pixel(4, 5), Grey(128, 128));
    EXPECT_EQ(target.Pixel(8, 5), Grey(255));
    EXPECT_EQ(target.Pixel(16, 5), 0u);
    // Half coverage through a half mask: a quarter.
    Bitmap t2(32, 16);
    DrawShape(t2, OneFill(Solid({255, 255, 255, 255}), 0, 0, 4.5f, 16), p);
    EXPECT_EQ(t2.Pixel(4, 5) >> 24, 64u);

    // A mask holds the larger coverage of its shapes at each pixel, as drawing them
    // shows it: two nearly level edges crossing (long runs of partial coverage) over
    // whole runs.
    const Shape slopes[] = {
        [] {
            Shape s;
            s.Fills.push_back(Solid({255, 255, 255, 255}));
            s.Paths.push_back(PathOf({{0, 2}, {64, 3.5f}, {64, 16}, {0, 16}, {0, 2}}, 1));
            return s;
        }(),
        [] {
            Shape s;
            s.Fills.push_back(Solid({255, 255, 255, 255}));
            s.Paths.push_back(PathOf({{0, 0}, {64, 0}, {64, 2.2f}, {0, 3.6f}, {0, 0}}, 1));
            return s;
        }(),
    };
    CoverageMask both(64, 16);
    Bitmap drawn[2] = {Bitmap(64, 16), Bitmap(64, 16)};
    for (int i = 0; i < 2; ++i) {
        DrawShapeToMask(both, slopes[i], kPixels);
        DrawShape(drawn[i], slopes[i], Params());
    }
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 64; ++x)
            ASSERT_EQ(both.Row(y)[x], std::max(drawn[0].Pixel(x, y) >> 24, drawn[1].Pixel(x, y) >> 24)) << x << "," << y;

    // A mask inside a mask.
    CoverageMask other(32, 16, 128);
    mask.Intersect(other);
    EXPECT_EQ(mask.Row(3)[8], 128);
    EXPECT_EQ(mask.Row(3)[4], 64);
}

TEST(ShapeRenderer, NothingIsDrawnOutsideTheClipBoxTheTargetOrTheMask) {
    Shape s;
    s.Fills.push_back(Solid({255, 255, 255, 255}));
    s.Lines.push_back(Line(200));
    s.Paths.push_back(RectPath(-50, -50, 150, 150, 1, 0, 1));
    s.Paths.push_back(PathOf({{-80, 10}, {200, 12}}, 0, 0, 1));
    const uint32_t sentinel = 0xFF102030u;
    const Rect boxes[] = {{3, 4, 17, 9}, {0, 0, 20, 1}, {-10, -10, 5, 30}, {19, 11, 40, 40}};
    for (const Rect& box : boxes) {
        Bitmap target = test::Filled(20, 12, sentinel);
        DrawParams p = Params();
        p.ClipBox = box;
        DrawShape(target, s, p);
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 20; ++x)
                ASSERT_EQ(target.Pixel(x, y), box.Contains(x, y) ? 0xFFFFFFFFu : sentinel)
                    << x << "," << y << " box " << box.Left << "," << box.Top << "," << box.Right << "," << box.Bottom;
    }
    // Damaged values (not-a-number and infinite coordinates, huge widths and matrices)
    // draw what they can and stay inside the box.
    Shape wild;
    wild.Fills.push_back(BlackToWhite(FillKind::FocalGradient, {NAN, 0, 0, INFINITY, 0, 0}));
    wild.Fills.push_back(Solid({255, 255, 255, 255}));
    LineStyle thick = Line(65535);
    thick.JoinStyle = LineStyle::Join::Miter;
    thick.MiterLimit = NAN;
    wild.Lines.push_back(thick);
    wild.Paths.push_back(PathOf({{NAN, 3}, {1e30f, -1e30f}, {5, INFINITY}, {-1e9f, 4}}, 1, 2, 1));
    wild.Paths.push_back(RectPath(2, 2, 8, 8, 2, 0, 1));
    for (const Matrix& m : {kPixels, Matrix{1e30f, 0, 0, 1e30f, 0, 0}, Matrix{NAN, 1, 1, 0, 0, 0}}) {
        Bitmap target = test::Filled(20, 12, sentinel);
        DrawParams p = Params(m);
        p.ClipBox = {3, 4, 17, 9};
        DrawShape(target, wild, p);
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 20; ++x)
                if (!p.ClipBox.Contains(x, y)) {
                    ASSERT_EQ(target.Pixel(x, y), sentinel) << x << "," << y;
                }
    }

    // A mask smaller than the target limits the drawing to itself.
    CoverageMask small(5, 3, 255);
    Bitmap target = test::Filled(20, 12, sentinel);
    DrawParams p = Params();
    p.Clip = &small;
    DrawShape(target, s, p);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 20; ++x) ASSERT_EQ(target.Pixel(x, y), x < 5 && y < 3 ? 0xFFFFFFFFu : sentinel) << x << "," << y;
}

// ---- long runs ------------------------------------------------------------------------

// A row painted as one span and pixel by pixel (spans of one pixel apart, as the ends of
// runs are painted) comes out the same: the kernels that take long runs several pixels at a
// time agree with the pixel-at-a-time ones, for each paint, coverage and mask.
TEST(ShapeRenderer, LongRunsPaintAsSinglePixelsDo) {
    constexpr int kWidth = 67;
    Bitmap background(kWidth, 1);
    for (int x = 0; x < kWidth; ++x) {
        const uint32_t a = x % 3 == 0 ? 255 : static_cast<uint32_t>(x * 41 % 256);
        background.SetPixel(x, 0, a << 24 | (a * 3 / 4) << 16 | (a * (x % 5) / 5) << 8 | a / 2);
    }
    std::vector<uint8_t> covers(kWidth), mask(kWidth);
    for (int x = 0; x < kWidth; ++x) {
        covers[static_cast<size_t>(x)] = x % 7 == 0 ? 0 : x % 5 == 0 ? 255 : static_cast<uint8_t>(x * 37 % 256);
        mask[static_cast<size_t>(x)] = x < 21 || x >= 50 ? 255 : x < 31 ? 0 : static_cast<uint8_t>(x * 53 % 256);
    }

    Bitmaps bitmaps;
    Bitmap texture(5, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) {
            const uint32_t a = (x + y) % 2 ? 255 : 100;
            texture.SetPixel(x, y, a << 24 | (a * x / 5) << 16 | (a * y / 3) << 8 | a / 3);
        }
    bitmaps.items[7] = texture;
    DrawParams params = Params();
    params.Bitmaps = &bitmaps;

    std::vector<std::pair<std::string, FillStyle>> fills = {
        {"solid", Solid({200, 100, 50, 255})},
        {"translucent solid", Solid({200, 100, 50, 90})},
    };
    const std::pair<FillKind, const char*> kinds[] = {
        {FillKind::LinearGradient, "linear"}, {FillKind::RadialGradient, "radial"}, {FillKind::FocalGradient, "focal"}};
    const std::pair<Gradient::Spread, const char*> spreads[] = {
        {Gradient::Spread::Pad, " pad"}, {Gradient::Spread::Repeat, " repeat"}, {Gradient::Spread::Reflect, " reflect"}};
    for (const auto& [kind, name] : kinds)
        for (const auto& [spread, how] : spreads) {
            // Turned and small, so that the row crosses the gradient several times.
            FillStyle f = BlackToWhite(kind, Matrix{0.02f, 0.01f, -0.01f, 0.02f, 300, 10}, spread);
            f.Gradients.FocalPoint = 0.6f;
            f.Gradients.Stops = {{0, {250, 10, 40, 255}}, {100, {20, 200, 90, 120}}, {255, {30, 60, 220, 255}}};
            fills.emplace_back(std::string(name) + how, f);
        }
    fills.emplace_back("opaque linear", BlackToWhite(FillKind::LinearGradient, Matrix{0.02f, 0, 0, 0.02f, 600, 0}));
    for (bool repeat : {true, false})
        for (bool smooth : {true, false}) {
            const std::string how = std::string(repeat ? " repeat" : " clip") + (smooth ? " smooth" : " nearest");
            fills.emplace_back("bitmap" + how, BitmapFill(Matrix::Scale(2.7f * kTwips, 2.7f * kTwips), repeat, smooth));
            fills.emplace_back("turned bitmap" + how, BitmapFill(Matrix{2.5f * kTwips, 0.9f * kTwips, -0.9f * kTwips,
                                                                        2.5f * kTwips, -3 * kTwips, 0},
                                                                 repeat, smooth));
        }

    for (const auto& [name, fill] : fills) {
        // Bitmaps step through the source in fixed point from a run's start: positions
        // may differ in the last bit, pixels by one.
        const int tolerance = fill.Kind == FillKind::Bitmap ? 1 : 0;
        for (int coverage : {255, 90, -1}) {  // -1: a coverage a pixel
            for (bool masked : {false, true}) {
                SCOPED_TRACE(name + " coverage " + std::to_string(coverage) + (masked ? " masked" : ""));
                const uint8_t* perPixel = coverage < 0 ? covers.data() : nullptr;
                const uint8_t constant = static_cast<uint8_t>(coverage < 0 ? 0 : coverage);
                Bitmap whole = background, single = background;
                Paint paint;
                ASSERT_TRUE(paint.Prepare(fill, params, Rect{0, 0, kWidth, 1}));
                const CoverageSpan run{0, kWidth, perPixel, constant};
                paint.Row(whole.ScanLine(0), 0, &run, 1, masked ? mask.data() : nullptr);
                // Every other pixel, then the rest: spans with gaps between them are fetched one by one.
                for (int first : {0, 1}) {
                    std::vector<CoverageSpan> pixels;
                    for (int x = first; x < kWidth; x += 2) pixels.push_back({x, 1, perPixel ? perPixel + x : nullptr, constant});
                    paint.Row(single.ScanLine(0), 0, pixels.data(), pixels.size(), masked ? mask.data() : nullptr);
                }
                for (int x = 0; x < kWidth; ++x)
                    ASSERT_TRUE(Near(whole.Pixel(x, 0), single.Pixel(x, 0), tolerance)) << "x=" << x;
            }
        }
    }
}

}  // namespace
}  // namespace kv::movies
