#pragma once
// What kvpack tells about a movie outside kvpack movie: the facts kvpack inspect prints.
#include <string>
#include <vector>

#include "movies/Movie.h"

namespace kvpack {

// "FWS (no compression)", "CWS (zlib)", "ZWS (LZMA)".
std::string CompressionName(kv::movies::Compression packing);

// Prints a movie's facts, one a line, each line starting with indent: format and
// version, stage size, frame rate, frames (and the header's count when it differs),
// what the built-in player does not play, the fault where reading stopped, and a
// warning when the player would draw nothing of it.
void PrintMovieFacts(const kv::movies::Movie& movie, const std::string& indent);

}  // namespace kvpack
