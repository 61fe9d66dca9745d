#include "showcase/core/SlideStep.h"

#include <optional>

#include "graphics/Random.h"

namespace kv {
namespace {

// Tries item, item + 1, ... (wrapping, each once) until show(item) succeeds; returns the
// item shown, or nothing when every file is missing.
template <typename Show>
std::optional<int32_t> FirstPresent(int32_t start, int32_t count, Show show) {
    if (start < 0 || start >= count) start = 0;
    for (int32_t k = 0; k < count; ++k) {
        const int32_t item = static_cast<int32_t>((int64_t{start} + k) % count);
        if (show(item)) return item;
    }
    return std::nullopt;
}

}  // namespace

void SlideStep(const ShowSettings& settings, const StyleList& styles, SlideState& state, SlideTarget& target) {
    const int32_t count = ItemCount(settings);
    if (count <= 0) return;

    if (settings.ShowKind == 0) {
        if (!target.PlayerBusy()) {
            ++state.IdleTicks;
            if (state.IdleTicks < settings.IntervalSeconds) return;
            state.IdleTicks = 0;
            const int r = Random(styles.Count());
            const int style = styles.Count() > 0 ? styles.Styles()[static_cast<size_t>(r)] : 0;
            if (auto shown = FirstPresent(state.CurrentItem, count,
                                          [&](int32_t item) { return target.ShowPicture(item, style); }))
                state.CurrentItem = *shown + 1;
        }
    } else if (settings.ShowKind == 1) {
        const int64_t total = target.FlashTotalFrames();
        const int64_t current = target.FlashCurrentFrame();
        if (current >= total - 5) {
            int32_t tried = state.CurrentItem;
            try {
                if (auto shown = FirstPresent(state.CurrentItem, count, [&](int32_t item) {
                        tried = item;
                        return target.PlayMovie(item);
                    }))
                    state.CurrentItem = *shown + 1;
            } catch (...) {
                // A movie that cannot be played is passed over: its error goes to the
                // caller once, and the next step starts the movie after it.
                state.CurrentItem = tried + 1 >= count ? 0 : tried + 1;
                throw;
            }
        }
    }

    if (state.CurrentItem >= count) state.CurrentItem = 0;
}

}  // namespace kv
