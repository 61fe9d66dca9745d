#pragma once
// The compressed bodies of movies: "CWS" files are zlib streams after their first 8 bytes,
// "ZWS" files raw LZMA data after a 4-byte compressed length and the 5 bytes of LZMA
// properties.
#include <lzma.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "graphics/Limits.h"
#include "movies/Movie.h"

namespace kv::movies {

// No movie body is inflated beyond this, whatever its header declares.
inline constexpr uint64_t kMaxMovieBody = kMaxInflatedBytes;

// Opens a raw LZMA decoder from the 5 property bytes. The dictionary is never made larger
// than maxOutput (it cannot need more), so a hostile property cannot claim gigabytes.
// False when the properties are invalid or there is no memory.
bool OpenLzmaDecoder(lzma_stream& stream, const uint8_t properties[5], uint64_t maxOutput);

// The body after the first 8 bytes, inflated: at most maxOutput bytes. A stream that is
// damaged or ends early gives what was inflated before, and the reason in `fault`.
std::vector<uint8_t> UnpackMovieBody(std::span<const uint8_t> packed, Compression packing, uint64_t maxOutput,
                                     std::optional<std::string>& fault);

}  // namespace kv::movies
