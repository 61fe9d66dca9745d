#pragma once
// What the built-in player will make of a movie of a Flash show: the warnings a build
// gives about a movie it cannot show, and the facts behind them.
#include <string>
#include <vector>

#include "movies/Movie.h"

namespace kv::authoring {

// Whether some frame of the main timeline places a character the built-in player draws:
// a shape or morph, a bitmap, a text, an edit text drawn from font outlines, a button
// whose up state holds one of these, or a sprite whose frames place one. Masks do not
// count: they only clip. A cheap walk of the definitions; nothing is drawn.
bool PlacesDrawable(const movies::Movie& movie);

// The warnings about a movie, each a sentence without the movie's name: the movie draws
// nothing the built-in player shows, or it is damaged.
std::vector<std::string> MovieWarnings(const movies::Movie& movie);

// "sound, video": what the movie holds that the player does not play, comma-separated.
std::string NotPlayedList(const movies::Movie& movie);
// The warning for a movie of which the player shows only the background colour.
std::string NothingDrawnWarning(const movies::Movie& movie);
// "the 7 frames before it play", "the one frame before it plays", "no frame comes before it".
std::string FramesBeforeFault(const movies::Movie& movie);
// The warning for a damaged movie: where reading stopped and what plays before it.
std::string FaultWarning(const movies::Movie& movie);

}  // namespace kv::authoring
