#pragma once
// The one-second step shared by the show and preview windows: when the next picture or
// movie starts, and which. The windows implement SlideTarget and call SlideStep once per
// timer tick.
#include <cstdint>

#include "package/ShowSettings.h"
#include "package/StyleList.h"

namespace kv {

struct SlideState {
    int32_t IdleTicks = 100;   // ticks at which the player was idle since the last change
    int32_t CurrentItem = 0;   // the next picture or movie to show
};

class SlideTarget {  // the window implements it
public:
    virtual bool PlayerBusy() = 0;
    // Stop the player, set the style, load TempFolder + "kvpic<item>.jpg", Execute.
    // Returns false, doing nothing, when that file does not exist.
    virtual bool ShowPicture(int32_t item, int style) = 0;
    virtual int32_t FlashTotalFrames() = 0;
    virtual int32_t FlashCurrentFrame() = 0;
    // Movie := TempFolder + "kvclip<item>.swf", Play. false, doing nothing, when missing.
    virtual bool PlayMovie(int32_t item) = 0;

protected:
    ~SlideTarget() = default;
};

// One timer tick. Item count (ItemCount(settings)) 0 or below: nothing. Pictures: a busy
// player skips to the wrap test; otherwise IdleTicks counts up and, once it reaches
// IntervalSeconds, is reset and the next picture starts in a style drawn with
// kv::Random(StyleCount) (style 0 for an empty list). Flash: the next movie starts once
// the current frame is within 5 of the total; a movie whose start raises is passed over
// (CurrentItem moves past it) and the error passes on. A missing file moves on to the next item
// (each item tried at most once per tick, wrapping); when every file is missing the
// screen keeps what it shows and CurrentItem stays. Then CurrentItem wraps to 0 at the
// item count.
void SlideStep(const ShowSettings& settings, const StyleList& styles, SlideState& state, SlideTarget& target);

}  // namespace kv
