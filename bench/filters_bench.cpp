// Filters at 1920 x 1080: a drop shadow (blur 8 x 8) over a layer holding one large
// rounded object, at quality 1, 2 and 3, the work one filtered clip costs a frame.
#include <benchmark/benchmark.h>

#include "graphics/Bitmap.h"
#include "movies/Filters.h"

namespace {

constexpr int kW = 1920;
constexpr int kH = 1080;

kv::Bitmap Layer() {
    kv::Bitmap b(kW, kH);
    for (int y = 100; y < kH - 100; ++y)
        for (int x = 200; x < kW - 200; ++x) b.SetPixel(x, y, 0xFF3060C0u);
    return b;
}

void DropShadow(benchmark::State& state) {
    const kv::Bitmap original = Layer();
    kv::Bitmap layer = original;
    kv::movies::Filter f;
    f.Kind = kv::movies::FilterKind::DropShadow;
    f.BlurX = f.BlurY = 8;
    f.Passes = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        layer = original;
        state.ResumeTiming();
        kv::movies::ApplyFilters(layer, kv::Rect{0, 0, kW, kH}, {f}, 1);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(DropShadow)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

}  // namespace
