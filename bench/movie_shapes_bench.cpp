// Drawing movie shapes into a 1920 x 1080 target (goal: a frame within 8 ms on one core).
//
//   ShapesBitmapFill*  one full-target rectangle with a 640 x 480 bitmap fill scaled to fit:
//                      smoothed, nearest, and turned a little (the general sampling path)
//   ShapesScene        ~50 gradient and solid shapes, curved and straight, with strokes
//   ShapesGlyphs       500 glyph-sized curved shapes with holes, one drawing each
//   ShapesMovie/NAME   FreeHEP's paint.swf and shapes.swf (600 x 600 stages) drawn by the
//                      frame renderer shown all in 1920 x 1080 (1080 x 1080 of scene);
//                      the movies come from the folder KV_MOVIE_FIXTURES names (made by
//                      tests/movies/make-movies.sh), skipped when it is unset
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "graphics/Bitmap.h"
#include "movies/FrameRenderer.h"
#include "movies/MoviePlayer.h"
#include "movies/ShapeRenderer.h"

namespace {

using namespace kv::movies;

constexpr int kW = 1920;
constexpr int kH = 1080;
constexpr float kTwips = 20;

class OneBitmap final : public BitmapSource {
public:
    explicit OneBitmap(kv::Bitmap b) : bitmap_(std::move(b)) {}
    const kv::Bitmap* Find(uint16_t id) const override { return id == 1 ? &bitmap_ : nullptr; }

private:
    kv::Bitmap bitmap_;
};

kv::Bitmap Picture(int w, int h) {
    kv::Bitmap b(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            b.SetPixel(x, y, 0xFF000000u | static_cast<uint32_t>((x * 7 + y) & 255) << 16 |
                                 static_cast<uint32_t>((x ^ y) & 255) << 8 | static_cast<uint32_t>((y * 3) & 255));
    return b;
}

Path RectPath(float l, float t, float r, float b, uint32_t fill, uint32_t line = 0) {
    Path p;
    p.Fill0 = fill;
    p.Line = line;
    p.Start = {l, t};
    p.Edges = {Edge{false, {}, {r, t}}, Edge{false, {}, {r, b}}, Edge{false, {}, {l, b}}, Edge{false, {}, {l, t}}};
    return p;
}

// An ellipse of eight quadratic curves; `reverse` runs it the other way (a hole).
Path Ellipse(float cx, float cy, float rx, float ry, uint32_t fill, uint32_t line, bool reverse = false) {
    Path p;
    p.Fill0 = fill;
    p.Line = line;
    const float pi = std::numbers::pi_v<float>, k = 1 / std::cos(pi / 8), dir = reverse ? -1.0f : 1.0f;
    p.Start = {cx + rx, cy};
    for (int i = 1; i <= 8; ++i) {
        const float a = dir * pi / 4 * static_cast<float>(i), m = a - dir * pi / 8;
        p.Edges.push_back(Edge{true, {cx + rx * k * std::cos(m), cy + ry * k * std::sin(m)},
                               {cx + rx * std::cos(a), cy + ry * std::sin(a)}});
    }
    return p;
}

void BitmapFillCase(benchmark::State& state, bool smooth, float turn) {
    OneBitmap bitmaps(Picture(640, 480));
    Shape s;
    FillStyle f;
    f.Kind = FillKind::Bitmap;
    f.BitmapId = 1;
    f.Smooth = smooth;
    f.Repeat = false;
    // A bitmap pixel to 3 x 2.25 target pixels, in twips.
    f.FillMatrix = Matrix::Scale(3 * kTwips, 2.25f * kTwips);
    s.Fills.push_back(f);
    s.Paths.push_back(RectPath(0, 0, kW * kTwips, kH * kTwips, 1));
    DrawParams p;
    const float c = std::cos(turn), sn = std::sin(turn);
    p.ToPixels = Matrix{c, sn, -sn, c, 0, 0} * Matrix::Scale(1 / kTwips, 1 / kTwips);
    p.Bitmaps = &bitmaps;
    kv::Bitmap target(kW, kH);
    for (auto _ : state) {
        DrawShape(target, s, p);
        benchmark::ClobberMemory();
    }
}
BENCHMARK_CAPTURE(BitmapFillCase, ShapesBitmapFillSmooth, true, 0.0f)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BitmapFillCase, ShapesBitmapFillNearest, false, 0.0f)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BitmapFillCase, ShapesBitmapFillTurnedSmooth, true, 0.01f)->Unit(benchmark::kMillisecond);

FillStyle SolidFill(Rgba c) {
    FillStyle f;
    f.Color = c;
    return f;
}

FillStyle GradientFill(FillKind kind, float cx, float cy, float r, uint32_t seed) {
    FillStyle f;
    f.Kind = kind;
    const float k = r / 16384;
    f.FillMatrix = {k, 0, 0, k, cx, cy};
    f.Gradients.Stops = {{0, {static_cast<uint8_t>(seed * 37), 40, 200, 255}},
                         {128, {250, static_cast<uint8_t>(seed * 91), 30, 220}},
                         {255, {10, 200, static_cast<uint8_t>(seed * 53), 255}}};
    return f;
}

// Fifty shapes: rectangles and ellipses a few hundred pixels across, each with a solid,
// linear or radial fill and a 4-pixel outline.
std::vector<Shape> Scene() {
    std::vector<Shape> shapes;
    uint32_t seed = 12345;
    auto next = [&](int range) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<float>((seed >> 8) % static_cast<uint32_t>(range));
    };
    for (int i = 0; i < 50; ++i) {
        Shape s;
        const float x = next(kW - 300) * kTwips, y = next(kH - 200) * kTwips;
        const float w = (80 + next(400)) * kTwips, h = (60 + next(300)) * kTwips;
        switch (i % 3) {
        case 0: s.Fills.push_back(SolidFill({static_cast<uint8_t>(i * 5), 120, 200, 255})); break;
        case 1: s.Fills.push_back(GradientFill(FillKind::LinearGradient, x + w / 2, y + h / 2, w / 2, seed)); break;
        default: s.Fills.push_back(GradientFill(FillKind::RadialGradient, x + w / 2, y + h / 2, w / 2, seed)); break;
        }
        LineStyle line;
        line.Width = 80;
        line.Color = {20, 20, 20, 255};
        s.Lines.push_back(line);
        if (i % 2)
            s.Paths.push_back(RectPath(x, y, x + w, y + h, 1, 1));
        else
            s.Paths.push_back(Ellipse(x + w / 2, y + h / 2, w / 2, h / 2, 1, 1));
        shapes.push_back(std::move(s));
    }
    return shapes;
}

void ShapesScene(benchmark::State& state) {
    const std::vector<Shape> shapes = Scene();
    DrawParams p;
    p.ToPixels = Matrix::Scale(1 / kTwips, 1 / kTwips);
    kv::Bitmap target(kW, kH);
    for (auto _ : state) {
        for (const Shape& s : shapes) DrawShape(target, s, p);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(ShapesScene)->Unit(benchmark::kMillisecond);

// A glyph in EM units (1024): a ring like an "o" with a curved stem beside it.
Shape Glyph() {
    Shape s;
    s.Fills.push_back(SolidFill({255, 255, 255, 255}));
    s.Paths.push_back(Ellipse(400, -350, 300, 360, 1, 0));
    s.Paths.push_back(Ellipse(400, -350, 180, 250, 1, 0, true));
    Path stem;
    stem.Fill0 = 1;
    stem.Start = {720, -720};
    stem.Edges = {Edge{false, {}, {820, -720}}, Edge{true, {860, -200}, {820, 0}}, Edge{false, {}, {720, 0}},
                  Edge{true, {760, -300}, {720, -720}}};
    s.Paths.push_back(stem);
    return s;
}

void ShapesGlyphs(benchmark::State& state) {
    const Shape glyph = Glyph();
    kv::Bitmap target(kW, kH);
    // 24-pixel text: the EM square to 24 pixels, 40 glyphs a line, 13 lines.
    const float scale = 24.0f / 1024;
    for (auto _ : state) {
        for (int i = 0; i < 500; ++i) {
            DrawParams p;
            p.ToPixels = Matrix{scale, 0, 0, scale, 40.0f + 18.5f * static_cast<float>(i % 40),
                                60.0f + 40.0f * static_cast<float>(i / 40)};
            DrawShape(target, glyph, p);
        }
        benchmark::ClobberMemory();
    }
}
BENCHMARK(ShapesGlyphs)->Unit(benchmark::kMillisecond);

void ShapesMovie(benchmark::State& state, const char* name) {
    const char* dir = std::getenv("KV_MOVIE_FIXTURES");
    if (!dir || !*dir) {
        state.SkipWithError("KV_MOVIE_FIXTURES is unset: set it to a folder tests/movies/make-movies.sh wrote");
        return;
    }
    std::shared_ptr<Movie> movie;
    try {
        movie = std::make_shared<Movie>(ReadMovieFile(std::filesystem::path(dir) / name));
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    MoviePlayer player(movie);
    FrameRenderer renderer;
    kv::Bitmap target(kW, kH);
    renderer.Render(player, target, kv::Rect{0, 0, kW, kH});  // bitmaps decoded once, before timing
    if (!renderer.Messages().empty()) {
        state.SkipWithError(renderer.Messages().front().c_str());
        return;
    }
    for (auto _ : state) {
        renderer.Render(player, target, kv::Rect{0, 0, kW, kH});
        benchmark::DoNotOptimize(target.Bits());
    }
}
BENCHMARK_CAPTURE(ShapesMovie, paint, "paint.swf")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ShapesMovie, shapes, "shapes.swf")->Unit(benchmark::kMillisecond);

}  // namespace
