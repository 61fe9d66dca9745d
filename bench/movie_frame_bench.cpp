// One movie frame drawn at 1920 x 1080 by the frame renderer (goal: 8 ms on one core).
//
//   MovieFrameFloor          one full-frame memcpy, for scale
//   MovieJpegFrameCached     a full-screen JPEG bitmap frame, its bitmap already decoded
//   MovieJpegFrameNewBitmap  the same with a new bitmap every frame (as MJPEG movies do):
//                            decoding included
//   MovieTextFrame           ~500 glyphs of curved outlines in 13 lines, two colours
// Movies are built in code.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "graphics/Bitmap.h"
#include "graphics/Jpeg.h"
#include "movies/FrameRenderer.h"
#include "movies/MoviePlayer.h"

namespace {

using namespace kv::movies;

constexpr int kW = 1920;
constexpr int kH = 1080;

std::shared_ptr<const Character> Make(auto body) {
    auto c = std::make_shared<Character>();
    c->Body = std::move(body);
    return c;
}

Path Rect(float x0, float y0, float x1, float y1) {
    Path p;
    p.Fill1 = 1;
    p.Start = {x0, y0};
    p.Edges = {Edge{false, {}, {x1, y0}}, Edge{false, {}, {x1, y1}}, Edge{false, {}, {x0, y1}}, Edge{false, {}, {x0, y0}}};
    return p;
}

// A circle of eight quadratic curves, clockwise on screen.
Path Circle(float cx, float cy, float r, bool hole) {
    Path p;
    (hole ? p.Fill0 : p.Fill1) = 1;
    const float pi = 3.14159265f, k = 1 / std::cos(pi / 8);
    p.Start = {cx + r, cy};
    for (int i = 1; i <= 8; ++i) {
        const float a = pi / 4 * static_cast<float>(i), m = a - pi / 8;
        p.Edges.push_back(Edge{true, {cx + r * k * std::cos(m), cy + r * k * std::sin(m)}, {cx + r * std::cos(a), cy + r * std::sin(a)}});
    }
    return p;
}

std::shared_ptr<Movie> JpegMovie(int frames) {
    const int w = 1280, h = 720;
    kv::Bitmap picture(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            picture.SetPixel(x, y, 0xFF000000u | static_cast<uint32_t>((x * 7 + y) & 255) << 16 |
                                       static_cast<uint32_t>((y * 3) & 255) << 8 | static_cast<uint32_t>((x ^ y) & 255));
    const kv::Bytes jpeg = kv::EncodeJpeg(picture, 85);

    Shape s;
    s.Bounds = {0, w * 20, 0, h * 20};
    FillStyle f;
    f.Kind = FillKind::Bitmap;
    f.BitmapId = 1;
    f.FillMatrix = Matrix::Scale(20, 20);
    f.Repeat = false;
    s.Fills.push_back(f);
    s.Paths.push_back(Rect(0, 0, w * 20.0f, h * 20.0f));

    auto movie = std::make_shared<Movie>();
    movie->Version = 8;
    movie->Stage = {0, w * 20, 0, h * 20};
    movie->FrameRate = 25 << 8;
    for (int i = 0; i < frames; ++i) {
        BitmapData b;
        b.Kind = BitmapData::Format::Jpeg;
        b.Data.assign(jpeg.begin(), jpeg.end());
        Frame fr;
        fr.Commands.push_back(DefineCommand{1, Make(std::move(b))});  // a new character each frame
        if (i == 0) {
            fr.Commands.push_back(DefineCommand{2, Make(s)});
            PlaceCommand place;
            place.Depth = 1;
            place.CharacterId = 2;
            fr.Commands.push_back(place);
        }
        movie->Main.Frames.push_back(std::move(fr));
    }
    return movie;
}

std::shared_ptr<Movie> TextMovie() {
    Font font;
    font.EmSize = 1024;
    font.HasLayout = true;
    font.Ascent = 900;
    font.Descent = 124;
    for (int g = 0; g < 4; ++g) {  // a ring, a ring with a bar, a bar pair, a dot over a stem
        Shape glyph;
        glyph.Fills.push_back(FillStyle{});
        glyph.Bounds = {0, 900, -900, 0};
        if (g < 2) {
            glyph.Paths.push_back(Circle(450, -450, 420, false));
            glyph.Paths.push_back(Circle(450, -450, 280, true));
        }
        if (g == 1 || g == 2) glyph.Paths.push_back(Rect(100, -500, 800, -400));
        if (g == 2) glyph.Paths.push_back(Rect(100, -200, 800, -100));
        if (g == 3) {
            glyph.Paths.push_back(Circle(450, -800, 90, false));
            glyph.Paths.push_back(Rect(380, -600, 520, 0));
        }
        font.Glyphs.push_back(std::move(glyph));
        font.Codes.push_back(static_cast<uint16_t>('a' + g));
        font.Advances.push_back(1000);
    }
    Text text;
    for (int line = 0; line < 13; ++line) {
        TextRecord rec;
        rec.FontId = 1;
        rec.Color = line % 2 ? Rgba{20, 20, 120, 255} : Rgba{200, 40, 40, 255};
        rec.X = 1000;
        rec.Y = 1600.0f + static_cast<float>(line) * 1500;
        rec.Height = 1000;  // 50 px glyphs
        for (int i = 0; i < 38; ++i) rec.Glyphs.push_back({static_cast<uint32_t>((i + line) % 4), 950});
        text.Records.push_back(std::move(rec));
    }
    auto movie = std::make_shared<Movie>();
    movie->Version = 8;
    movie->Stage = {0, kW * 20, 0, kH * 20};
    movie->FrameRate = 25 << 8;
    Frame fr;
    fr.Commands.push_back(DefineCommand{1, Make(std::move(font))});
    fr.Commands.push_back(DefineCommand{2, Make(std::move(text))});
    PlaceCommand place;
    place.Depth = 1;
    place.CharacterId = 2;
    fr.Commands.push_back(place);
    movie->Main.Frames.push_back(std::move(fr));
    return movie;
}

void MovieFrameFloor(benchmark::State& state) {
    kv::Bitmap a(kW, kH), b(kW, kH);
    for (auto _ : state) {
        std::memcpy(b.Bits(), a.Bits(), a.SizeBytes());
        benchmark::DoNotOptimize(b.Bits());
    }
}
BENCHMARK(MovieFrameFloor)->Unit(benchmark::kMillisecond);

// The same frame drawn again and again, after a first drawing filled the renderer's caches.
void DrawSameFrame(benchmark::State& state, std::shared_ptr<const Movie> movie) {
    MoviePlayer player(std::move(movie));
    FrameRenderer renderer;
    kv::Bitmap target(kW, kH);
    renderer.Render(player, target, kv::Rect{0, 0, kW, kH});
    for (auto _ : state) {
        renderer.Render(player, target, kv::Rect{0, 0, kW, kH});
        benchmark::DoNotOptimize(target.Bits());
    }
}

void MovieJpegFrameCached(benchmark::State& state) { DrawSameFrame(state, JpegMovie(1)); }
BENCHMARK(MovieJpegFrameCached)->Unit(benchmark::kMillisecond);

void MovieJpegFrameNewBitmap(benchmark::State& state) {
    MoviePlayer player(JpegMovie(2));
    player.SetLoop(true);
    FrameRenderer renderer;
    kv::Bitmap target(kW, kH);
    for (auto _ : state) {
        player.Advance();
        renderer.Render(player, target, kv::Rect{0, 0, kW, kH});
        benchmark::DoNotOptimize(target.Bits());
    }
}
BENCHMARK(MovieJpegFrameNewBitmap)->Unit(benchmark::kMillisecond);

void MovieTextFrame(benchmark::State& state) { DrawSameFrame(state, TextMovie()); }
BENCHMARK(MovieTextFrame)->Unit(benchmark::kMillisecond);

}  // namespace
