// Memory of a looping movie: 10,000 frames of ffmpeg's test pattern (a new JPEG picture
// under the same id every frame), played in a loop and drawn at 1920 x 1080, with the
// process's resident memory read after the first loop and at the end (goal: flat after
// the first loop). Needs KV_MOVIE_FIXTURES, the folder tests/movies/make-movies.sh fills.
//
//   MovieMemoryLooping  counters: rss_first_loop_mb, rss_end_mb, growth_kb, frames
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "graphics/Bitmap.h"
#include "movies/FrameRenderer.h"
#include "movies/MoviePlayer.h"

namespace {

// Resident memory of this process in kB (Linux).
long ResidentKb() {
    long pages = 0, resident = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

void MovieMemoryLooping(benchmark::State& state) {
    const char* dir = std::getenv("KV_MOVIE_FIXTURES");
    const std::filesystem::path file = std::filesystem::path(dir ? dir : "") / "testsrc.swf";
    if (!dir || !std::filesystem::exists(file)) {
        state.SkipWithError("set KV_MOVIE_FIXTURES to the folder tests/movies/make-movies.sh makes");
        return;
    }
    constexpr int kFrames = 10000;
    for (auto _ : state) {
        kv::movies::MoviePlayer player(
            std::make_shared<const kv::movies::Movie>(kv::movies::ReadMovieFile(file)));
        player.SetLoop(true);
        kv::movies::FrameRenderer renderer;
        kv::Bitmap target(1920, 1080);
        const int loop = static_cast<int>(player.FrameCount());
        long firstLoop = 0;
        for (int i = 0; i < kFrames; ++i) {
            renderer.Render(player, target, kv::Rect{0, 0, 1920, 1080});
            player.Advance();
            if (i == loop - 1) firstLoop = ResidentKb();
        }
        const long end = ResidentKb();
        state.counters["frames"] = kFrames;
        state.counters["rss_first_loop_mb"] = firstLoop / 1024.0;
        state.counters["rss_end_mb"] = end / 1024.0;
        state.counters["growth_kb"] = static_cast<double>(end - firstLoop);
        state.counters["cached_bitmaps"] = static_cast<double>(renderer.CachedBitmaps());
    }
}
BENCHMARK(MovieMemoryLooping)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
