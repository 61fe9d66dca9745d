// Scan conversion: exact area coverage, non-zero winding, clipping, flattening, strokes.
#include "movies/Rasterizer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "movies/Stroker.h"

namespace kv::movies {
namespace {

// The coverage of a sweep as an image over the clip (0..255), checking on the way that
// the spans keep to the rules the painters rely on.
class Image final : public RowSink {
public:
    explicit Image(const Rect& clip)
        : clip_(clip), cover_(static_cast<size_t>(clip.Width()) * static_cast<size_t>(clip.Height()), 0) {}
    void Row(int y, const CoverageSpan* spans, size_t count) override {
        EXPECT_GE(y, clip_.Top);
        EXPECT_LT(y, clip_.Bottom);
        EXPECT_GT(y, lastRow_) << "rows out of order";
        lastRow_ = y;
        int next = clip_.Left;
        for (size_t i = 0; i < count; ++i) {
            const CoverageSpan& s = spans[i];
            EXPECT_GT(s.Len, 0);
            EXPECT_GE(s.X, next) << "spans overlap or go left of the clip in row " << y;
            EXPECT_LE(s.X + s.Len, clip_.Right) << "span past the clip in row " << y;
            next = s.X + s.Len;
            for (int k = 0; k < s.Len && s.X + k < clip_.Right; ++k)
                At(s.X + k, y) = s.Covers ? s.Covers[k] : s.Cover;
        }
    }
    uint8_t& At(int x, int y) {
        return cover_[static_cast<size_t>(y - clip_.Top) * static_cast<size_t>(clip_.Width()) +
                      static_cast<size_t>(x - clip_.Left)];
    }
    double Area() const {
        double sum = 0;
        for (uint8_t c : cover_) sum += c / 255.0;
        return sum;
    }

private:
    Rect clip_;
    std::vector<uint8_t> cover_;
    int lastRow_ = -1000000;
};

Image Sweep(Rasterizer& r) {
    Image image(r.Clip());
    r.Sweep(image);
    return image;
}

double PolygonArea(const std::vector<PointF>& p) {
    double a = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        const PointF& u = p[i];
        const PointF& v = p[(i + 1) % p.size()];
        a += double{u.X} * v.Y - double{v.X} * u.Y;
    }
    return std::fabs(a) / 2;
}

std::vector<PointF> Rectangle(float l, float t, float r, float b) { return {{l, t}, {r, t}, {r, b}, {l, b}}; }

std::vector<PointF> RegularPolygon(float cx, float cy, float radius, int n, float turn = 0) {
    std::vector<PointF> p;
    for (int i = 0; i < n; ++i) {
        const double a = turn + 2 * std::numbers::pi * i / n;
        p.push_back({static_cast<float>(cx + radius * std::cos(a)), static_cast<float>(cy + radius * std::sin(a))});
    }
    return p;
}

TEST(Rasterizer, HalfPixelRectangleHasHalfCoveredEdgesAndQuarterCorners) {
    for (bool reversed : {false, true}) {
        Rasterizer r;
        r.Reset({0, 0, 32, 32});
        auto p = Rectangle(10.5f, 4.5f, 20.5f, 9.5f);
        if (reversed) std::reverse(p.begin(), p.end());
        r.AddPolygon(p.data(), p.size());
        Image img = Sweep(r);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                const double cx = std::max(0.0, std::min(x + 1.0, 20.5) - std::max(x + 0.0, 10.5));
                const double cy = std::max(0.0, std::min(y + 1.0, 9.5) - std::max(y + 0.0, 4.5));
                const int expected = static_cast<int>(cx * cy * 255 + 0.5);
                ASSERT_EQ(img.At(x, y), expected) << "pixel " << x << "," << y << (reversed ? " reversed" : "");
            }
        EXPECT_EQ(img.At(10, 6), 128);
        EXPECT_EQ(img.At(10, 4), 64);
    }
}

TEST(Rasterizer, TotalCoverageIsTheArea) {
    struct Case {
        const char* name;
        std::vector<PointF> points;
    };
    const Case cases[] = {
        {"triangle", {{3.2f, 2.7f}, {40.9f, 11.3f}, {12.4f, 37.8f}}},
        {"square at 30 degrees", RegularPolygon(25, 25, 14, 4, 0.5236f)},
        {"thin sliver", {{2, 2}, {45, 3}, {45, 3.4f}}},
        {"nearly horizontal", {{1, 20}, {47, 21.5f}, {47, 24}, {1, 22}}},
        {"64-gon", RegularPolygon(24.3f, 23.7f, 17.2f, 64)},
        {"tiny", {{10.1f, 10.1f}, {10.4f, 10.2f}, {10.3f, 10.6f}}},
    };
    for (const Case& c : cases) {
        Rasterizer r;
        r.Reset({0, 0, 50, 50});
        r.AddPolygon(c.points.data(), c.points.size());
        const double area = PolygonArea(c.points);
        // Each pixel's coverage is rounded to 1/255.
        double perimeter = 0;
        for (size_t i = 0; i < c.points.size(); ++i) {
            const PointF a = c.points[i], b = c.points[(i + 1) % c.points.size()];
            perimeter += std::hypot(b.X - a.X, b.Y - a.Y);
        }
        EXPECT_NEAR(Sweep(r).Area(), area, 0.5 / 255 * (2 * perimeter + 8) + 1e-3) << c.name;
    }
}

TEST(Rasterizer, CurveCoverageIsTheParabolicSegment) {
    // The region between a quadratic curve and its chord is 2/3 of the triangle p0, c, p1.
    Rasterizer r;
    r.Reset({0, 0, 64, 64});
    const PointF p0{4, 50}, c{30, -10}, p1{60, 50};
    r.AddQuad(p0, c, p1);
    r.AddLine(p1, p0);
    const double triangle = PolygonArea({p0, c, p1});
    // The flattened curve may stray inside by the curve tolerance along its length.
    double length = 0;
    for (int s = 0; s < 1000; ++s) {
        auto at = [&](double t) {
            const double u = 1 - t;
            return std::pair{u * u * p0.X + 2 * u * t * c.X + t * t * p1.X, u * u * p0.Y + 2 * u * t * c.Y + t * t * p1.Y};
        };
        const auto [x0, y0] = at(s / 1000.0);
        const auto [x1, y1] = at((s + 1) / 1000.0);
        length += std::hypot(x1 - x0, y1 - y0);
    }
    const double area = Sweep(r).Area();
    EXPECT_LE(area, triangle * 2 / 3 + 0.5);
    EXPECT_GE(area, triangle * 2 / 3 - kCurveTolerance * length);
}

TEST(Rasterizer, NonZeroWindingCountsOverlapsOnceAndReversedLoopsCutHoles) {
    Rasterizer r;
    r.Reset({0, 0, 40, 40});
    // Two same-way squares overlapping: the overlap is covered once.
    const auto a = Rectangle(2, 2, 20, 20), b = Rectangle(10, 10, 30, 30);
    r.AddPolygon(a.data(), a.size());
    r.AddPolygon(b.data(), b.size());
    Image img = Sweep(r);
    EXPECT_EQ(img.At(15, 15), 255);
    EXPECT_NEAR(img.Area(), 18 * 18 + 20 * 20 - 10 * 10, 1e-6);

    // An outer loop and an inner loop run the other way: a hole.
    r.Reset({0, 0, 40, 40});
    const PointF outer[] = {{2, 2}, {30, 2}, {30, 30}, {2, 30}};
    const PointF inner[] = {{10, 10}, {10, 20}, {20, 20}, {20, 10}};
    for (int i = 0; i < 4; ++i) r.AddLine(outer[i], outer[(i + 1) % 4]);
    for (int i = 0; i < 4; ++i) r.AddLine(inner[i], inner[(i + 1) % 4]);
    img = Sweep(r);
    EXPECT_EQ(img.At(15, 15), 0);
    EXPECT_EQ(img.At(5, 15), 255);
    EXPECT_NEAR(img.Area(), 28 * 28 - 10 * 10, 1e-6);
}

TEST(Rasterizer, ClippedSweepMatchesTheFullOneInsideTheClip) {
    // A shape that runs past every side of the clips below, with curves and slants.
    auto addShape = [](Rasterizer& r) {
        r.AddLine({-30.3f, 5.2f}, {70.7f, -20.1f});
        r.AddQuad({70.7f, -20.1f}, {90, 40}, {55.5f, 75.9f});
        r.AddLine({55.5f, 75.9f}, {-12.4f, 60.6f});
        r.AddQuad({-12.4f, 60.6f}, {20, 30}, {-30.3f, 5.2f});
    };
    Rasterizer full;
    full.Reset({-40, -40, 100, 100});
    addShape(full);
    Image whole = Sweep(full);
    const Rect clips[] = {{0, 0, 48, 48}, {10, 13, 17, 40}, {45, 0, 64, 20}, {0, 50, 30, 64}, {-5, -5, 0, 70}};
    for (const Rect& clip : clips) {
        Rasterizer r;
        r.Reset(clip);
        addShape(r);
        Image part = Sweep(r);
        for (int y = clip.Top; y < clip.Bottom; ++y)
            for (int x = clip.Left; x < clip.Right; ++x)
                ASSERT_NEAR(part.At(x, y), whole.At(x, y), 1)
                    << "pixel " << x << "," << y << " in clip " << clip.Left << "," << clip.Top;
    }
}

TEST(Rasterizer, WildCoordinatesStayInsideTheClip) {
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    Rasterizer r;
    r.Reset({5, 5, 25, 25});
    r.AddLine({-1e8f, -1e8f}, {1e8f, 1e8f});
    r.AddLine({1e8f, 1e8f}, {-1e8f, 1e8f});
    r.AddLine({-1e8f, 1e8f}, {-1e8f, -1e8f});
    r.AddLine({-1e30f, 0}, {1e30f, 1e30f});
    r.AddLine({1e30f, 1e30f}, {-1e30f, 0});
    r.AddLine({nan, 3}, {4, 9});
    r.AddLine({0, inf}, {4, 9});
    Image img = Sweep(r);  // the sink fails the test on anything outside
    // The huge triangle's diagonal crosses the clip: below it covered, above it not.
    EXPECT_EQ(img.At(20, 6), 0);
    EXPECT_EQ(img.At(6, 20), 255);
    EXPECT_EQ(img.At(12, 12), 128);

    r.Reset({5, 5, 25, 25});
    r.AddQuad({-1e9f, 7}, {3e9f, 1e9f}, {12, -1e9f});
    r.AddQuad({12, -1e9f}, {0, 0}, {-1e9f, 7});
    Sweep(r);
}

TEST(Rasterizer, FlattenedCurvesStayWithinTheTolerance) {
    struct Case {
        PointF p0, c, p1;
    };
    const Case cases[] = {{{0, 0}, {50, 100}, {100, 0}}, {{0, 0}, {1, 1}, {2, 0}}, {{0, 0}, {1000, 0}, {0, 5}}, {{3, 3}, {3, 3}, {3, 3}}};
    for (const Case& k : cases) {
        std::vector<PointF> out;
        FlattenQuad(k.p0, k.c, k.p1, kCurveTolerance, out);
        ASSERT_FALSE(out.empty());
        EXPECT_EQ(out.back(), k.p1);
        // Every point of the curve lies within the tolerance of the polyline.
        for (int s = 0; s <= 400; ++s) {
            const double t = s / 400.0, u = 1 - t;
            const double x = u * u * k.p0.X + 2 * u * t * k.c.X + t * t * k.p1.X;
            const double y = u * u * k.p0.Y + 2 * u * t * k.c.Y + t * t * k.p1.Y;
            double best = 1e9;
            PointF a = k.p0;
            for (const PointF& b : out) {
                const double dx = b.X - a.X, dy = b.Y - a.Y, len2 = dx * dx + dy * dy;
                double f = len2 > 0 ? ((x - a.X) * dx + (y - a.Y) * dy) / len2 : 0;
                f = std::clamp(f, 0.0, 1.0);
                best = std::min(best, std::hypot(x - (a.X + f * dx), y - (a.Y + f * dy)));
                a = b;
            }
            ASSERT_LE(best, kCurveTolerance + 1e-3) << "t=" << t;
        }
    }
    // A straight "curve" needs one segment.
    std::vector<PointF> flat;
    FlattenQuad({0, 0}, {5, 5}, {10, 10}, kCurveTolerance, flat);
    EXPECT_EQ(flat.size(), 1u);
}

// ---- strokes ----------------------------------------------------------------------------

Image StrokeImage(const std::vector<PointF>& line, bool joinEnds, const StrokeStyle& style, Rect clip = {0, 0, 60, 60}) {
    Rasterizer r;
    r.Reset(clip);
    Stroker s;
    s.Stroke(line.data(), line.size(), joinEnds, style, r);
    return Sweep(r);
}

StrokeStyle Style(float width, LineStyle::Cap cap, LineStyle::Join join, float miter = 3) {
    StrokeStyle s;
    s.HalfWidth = width / 2;
    s.StartCap = s.EndCap = cap;
    s.JoinStyle = join;
    s.MiterLimit = miter;
    return s;
}

TEST(Stroker, CapsExtendTheLineAsTheirKindSays) {
    using C = LineStyle::Cap;
    using J = LineStyle::Join;
    // A horizontal line 10..40 at y 20, 8 pixels wide: its body is 10..40 x 16..24.
    const std::vector<PointF> line = {{10, 20}, {40, 20}};
    struct Case {
        C cap;
        double area;  // body plus two caps
        int pixelBeyond;  // coverage of pixel (7, 20), 3 pixels beyond the start (inside a cap of 4)
    };
    const Case cases[] = {
        {C::None, 30 * 8, 0},
        {C::Square, 38 * 8, 255},
        {C::Round, 30 * 8 + std::numbers::pi * 16, 255},
    };
    for (const Case& c : cases) {
        Image img = StrokeImage(line, false, Style(8, c.cap, J::Round));
        EXPECT_NEAR(img.Area(), c.area, c.area * 0.01) << static_cast<int>(c.cap);
        EXPECT_EQ(img.At(7, 20), c.pixelBeyond) << static_cast<int>(c.cap);
        EXPECT_EQ(img.At(25, 16), 255);
        EXPECT_EQ(img.At(25, 24), 0);
        // A round cap is round: the corner of its square stays empty.
        if (c.cap == C::Round) {
            EXPECT_EQ(img.At(6, 16), 0);
        }
    }
}

TEST(Stroker, JoinsFillTheOuterCornerAsTheirKindSays) {
    using C = LineStyle::Cap;
    using J = LineStyle::Join;
    // A right angle at (40, 10), 10 pixels wide: the outer corner square is 40..45 x 5..10.
    const std::vector<PointF> corner = {{10, 10}, {40, 10}, {40, 50}};
    const double body = 30 * 10 + 40 * 10 - 25;  // both bodies, their overlap counted once
    struct Case {
        J join;
        float miter;
        double extra;  // the join's area beyond the bodies
        int cornerPixel;  // pixel (44, 5): the outer corner's far tip
    };
    const Case cases[] = {
        {J::Bevel, 3, 12.5, 0},
        {J::Round, 3, 25 * std::numbers::pi / 4, 0},
        {J::Miter, 3, 25, 255},
        {J::Miter, 1, 25, 255},  // a square corner's miter reaches 0.71 widths: not cut at 1
    };
    for (const Case& c : cases) {
        Image img = StrokeImage(corner, false, Style(10, C::None, c.join, c.miter));
        EXPECT_NEAR(img.Area(), body + c.extra, 1.0) << static_cast<int>(c.join);
        EXPECT_EQ(img.At(44, 5), c.cornerPixel) << static_cast<int>(c.join);
        EXPECT_EQ(img.At(38, 12), 255);  // inside the corner, covered once
    }
    // A sharp turn: the miter would reach far beyond the limit and is cut off there.
    const std::vector<PointF> spike = {{10, 30}, {50, 30}, {10, 34}};
    Image cut = StrokeImage(spike, false, Style(4, C::None, J::Miter, 2));
    Image full = StrokeImage(spike, false, Style(4, C::None, J::Miter, 100), {0, 0, 120, 60});
    // The miter tip lies ~40 pixels beyond the joint; cut at 2 widths (8 pixels, x = 58).
    EXPECT_EQ(cut.At(56, 29), 255);
    EXPECT_EQ(cut.At(59, 29), 0);
    EXPECT_EQ(full.At(59, 29), 255);
    EXPECT_GT(full.At(80, 28), 0);
}

TEST(Stroker, ClosedPathsJoinTheirEndsAndOpenOnesTakeCaps) {
    using C = LineStyle::Cap;
    using J = LineStyle::Join;
    const std::vector<PointF> square = {{10, 10}, {40, 10}, {40, 40}, {10, 40}, {10, 10}};
    Image closed = StrokeImage(square, true, Style(6, C::None, J::Miter));
    Image open = StrokeImage(square, false, Style(6, C::None, J::Miter));
    EXPECT_EQ(closed.At(7, 7), 255);  // the start corner mitred
    EXPECT_EQ(open.At(7, 7), 0);      // two butt ends
    EXPECT_NEAR(closed.Area(), 36 * 36 - 24 * 24, 1.0);
    EXPECT_EQ(closed.At(25, 25), 0);  // the inside stays open
}

TEST(Stroker, DotsAndHairlines) {
    using C = LineStyle::Cap;
    using J = LineStyle::Join;
    // A line that goes nowhere draws a dot with its caps; without caps, nothing.
    EXPECT_NEAR(StrokeImage({{20, 20}, {20, 20}}, false, Style(10, C::Round, J::Round)).Area(), 25 * std::numbers::pi,
                25 * std::numbers::pi * 0.03);
    EXPECT_NEAR(StrokeImage({{20, 20}}, false, Style(10, C::Square, J::Round)).Area(), 100, 1e-3);
    EXPECT_EQ(StrokeImage({{20, 20}, {20, 20}}, false, Style(10, C::None, J::Round)).Area(), 0);
    // A one-pixel line on pixel centres covers one row fully; on a pixel edge, two halves.
    Image centred = StrokeImage({{5.5f, 10.5f}, {30.5f, 10.5f}}, false, Style(1, C::None, J::Round));
    EXPECT_EQ(centred.At(15, 10), 255);
    EXPECT_EQ(centred.At(15, 9), 0);
    Image between = StrokeImage({{5, 10}, {30, 10}}, false, Style(1, C::None, J::Round));
    EXPECT_EQ(between.At(15, 9), 128);
    EXPECT_EQ(between.At(15, 10), 128);
}

TEST(Stroker, CurvedPolylinesKeepTheirEdgesSoft) {
    // A flattened circle stroked 2 pixels wide: a ring of area 2 * pi * r * w. Overlaps
    // between the pieces would darken its anti-aliased edges and add to the total.
    std::vector<PointF> circle = RegularPolygon(30, 30, 20, 160);
    circle.push_back(circle.front());
    Image ring = StrokeImage(circle, true, Style(2, LineStyle::Cap::Round, LineStyle::Join::Round));
    EXPECT_NEAR(ring.Area(), 2 * std::numbers::pi * 20 * 2, 2 * std::numbers::pi * 20 * 2 * 0.02);
}

}  // namespace
}  // namespace kv::movies
