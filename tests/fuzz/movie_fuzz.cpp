// The movie reader, then the player (with the movie's scripts) and the renderer over the
// first frames at a small size, as the show and kvpack draw a movie.
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "common/Error.h"
#include "graphics/Bitmap.h"
#include "movies/FrameRenderer.h"
#include "movies/Movie.h"
#include "movies/MoviePlayer.h"
#include "tests/fuzz/FuzzSupport.h"

using kv::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::shared_ptr<const kv::movies::Movie> movie;
    try {
        movie = std::make_shared<const kv::movies::Movie>(kv::movies::ReadMovie(std::span<const uint8_t>(data, size), "fuzz.swf"));
    } catch (const kv::Error&) {
        return 0;
    }
    // The scripts run as the show runs them; what they trace and what the player reports
    // about them are only counted.
    size_t traced = 0, reported = 0;
    // Smaller limits than the show's, so that a runaway script costs a fraction of a
    // second a frame.
    kv::script::Limits limits;
    limits.ActionsPerRun = 2'000'000;
    limits.SecondsPerRun = 0.25;
    kv::movies::MoviePlayer player(movie, {[&](const std::string& text) { traced += text.size(); },
                                           [&](const std::string&) { ++reported; }, limits});
    kv::movies::FrameRenderer renderer;
    kv::Bitmap target(64, 48);
    const kv::Rect area{0, 0, 64, 48};
    constexpr int kFrames = 4;
    for (int i = 0; i < kFrames; ++i) {
        renderer.Render(player, target, area);
        Check(player.FrameCount() == 0 || player.CurrentFrame() < player.FrameCount(), "current frame past the end");
        player.Advance();
    }
    Check(renderer.Messages().size() <= kv::movies::FrameRenderer::kMaxMessages, "too many messages kept");
    return 0;
}
