#pragma once
// What kvpack tells about a movie outside kvpack movie: the facts kvpack inspect prints,
// and the warnings kvpack build gives about a movie the built-in player cannot show.
#include <string>
#include <vector>

#include "movies/Movie.h"

namespace kvpack {

// "FWS (no compression)", "CWS (zlib)", "ZWS (LZMA)".
std::string CompressionName(kv::movies::Compression packing);

// The stage's size in whole pixels (twips / 20, rounded).
int StagePixels(int twips);

// Prints a movie's facts, one a line, each line starting with indent: format and
// version, stage size, frame rate, frames (and the header's count when it differs),
// what the built-in player does not play, the fault where reading stopped, and a
// warning when the player would draw nothing of it.
void PrintMovieFacts(const kv::movies::Movie& movie, const std::string& indent);

// Whether some frame of the main timeline places a character the built-in player draws:
// a shape or morph, a bitmap, a text, an edit text drawn from font outlines, a button
// whose up state holds one of these, or a sprite whose frames place one. Masks do not
// count: they only clip. A cheap walk of the definitions; nothing is drawn.
bool PlacesDrawable(const kv::movies::Movie& movie);

// The warnings kvpack build gives about a movie, each a sentence without the name: the
// movie draws nothing the built-in player shows, or it is damaged.
std::vector<std::string> MovieWarnings(const kv::movies::Movie& movie);

}  // namespace kvpack
