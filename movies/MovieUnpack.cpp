#include "movies/MovieUnpack.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>

namespace kv::movies {
namespace {

// Grows the output as the data comes, never past maxOutput.
bool Grow(std::vector<uint8_t>& out, size_t used, uint64_t maxOutput) {
    if (used < out.size()) return true;
    if (used >= maxOutput) return false;
    const uint64_t next = std::min<uint64_t>(maxOutput, std::max<uint64_t>(64 << 10, static_cast<uint64_t>(used) * 2));
    out.resize(static_cast<size_t>(next));
    return true;
}

// The output's room is reserved once for all it may hold (at most the cap), so that it
// grows without copies: what it costs is what the data inflates to.
std::vector<uint8_t> Room(uint64_t maxOutput) {
    std::vector<uint8_t> out;
    out.reserve(static_cast<size_t>(maxOutput));
    return out;
}

std::vector<uint8_t> Inflate(std::span<const uint8_t> in, uint64_t maxOutput, std::optional<std::string>& fault) {
    std::vector<uint8_t> out = Room(maxOutput);
    z_stream z{};
    if (inflateInit(&z) != Z_OK) {
        fault = "out of memory";
        return out;
    }
    size_t used = 0;
    size_t consumed = 0;
    for (;;) {
        if (!Grow(out, used, maxOutput)) break;  // the declared length is reached
        const size_t inStep = std::min<size_t>(in.size() - consumed, 1u << 30);
        const size_t outStep = std::min<size_t>(out.size() - used, 1u << 30);
        z.next_in = const_cast<Bytef*>(in.data() + consumed);
        z.avail_in = static_cast<uInt>(inStep);
        z.next_out = out.data() + used;
        z.avail_out = static_cast<uInt>(outStep);
        const int result = inflate(&z, Z_NO_FLUSH);
        consumed += inStep - z.avail_in;
        used += outStep - z.avail_out;
        if (result == Z_STREAM_END) break;
        if (result == Z_BUF_ERROR || (result == Z_OK && consumed == in.size() && z.avail_out > 0)) {
            if (consumed == in.size()) {
                fault = "its compressed data ends early";
                break;
            }
            continue;
        }
        if (result != Z_OK) {
            fault = "its compressed data is damaged";
            break;
        }
    }
    inflateEnd(&z);
    out.resize(used);
    return out;
}

std::vector<uint8_t> Unlzma(std::span<const uint8_t> in, uint64_t maxOutput, std::optional<std::string>& fault) {
    std::vector<uint8_t> out = Room(maxOutput);
    // 4 bytes of compressed length (not needed: the data runs to the end of the file),
    // then the properties.
    if (in.size() < 9) {
        fault = "its compressed data ends early";
        return out;
    }
    lzma_stream z = LZMA_STREAM_INIT;
    if (!OpenLzmaDecoder(z, in.data() + 4, maxOutput)) {
        fault = "its compressed data is damaged";
        return out;
    }
    in = in.subspan(9);
    size_t used = 0;
    z.next_in = in.data();
    z.avail_in = in.size();
    for (;;) {
        if (!Grow(out, used, maxOutput)) break;
        z.next_out = out.data() + used;
        z.avail_out = out.size() - used;
        const size_t before = z.avail_out;
        const lzma_ret result = lzma_code(&z, LZMA_FINISH);
        used += before - z.avail_out;
        if (result == LZMA_STREAM_END) break;
        if (result == LZMA_OK && (z.avail_out == 0 || z.avail_out != before)) continue;
        if (result == LZMA_OK || result == LZMA_BUF_ERROR) {
            // The input is used up without an end marker: a stream written without one
            // ends here; whether the movie is whole the tags will tell.
            break;
        }
        fault = "its compressed data is damaged";
        break;
    }
    lzma_end(&z);
    out.resize(used);
    return out;
}

}  // namespace

bool OpenLzmaDecoder(lzma_stream& stream, const uint8_t properties[5], uint64_t maxOutput) {
    lzma_filter filters[2];
    filters[0].id = LZMA_FILTER_LZMA1;
    filters[0].options = nullptr;
    filters[1].id = LZMA_VLI_UNKNOWN;
    filters[1].options = nullptr;
    if (lzma_properties_decode(&filters[0], nullptr, properties, 5) != LZMA_OK) return false;
    auto* options = static_cast<lzma_options_lzma*>(filters[0].options);
    const uint64_t dictionary = std::max<uint64_t>(LZMA_DICT_SIZE_MIN, maxOutput);
    if (options->dict_size > dictionary) options->dict_size = static_cast<uint32_t>(dictionary);
    const lzma_ret result = lzma_raw_decoder(&stream, filters);
    std::free(filters[0].options);
    return result == LZMA_OK;
}

std::vector<uint8_t> UnpackMovieBody(std::span<const uint8_t> packed, Compression packing, uint64_t maxOutput,
                                     std::optional<std::string>& fault) {
    maxOutput = std::min(maxOutput, kMaxMovieBody);
    switch (packing) {
        case Compression::Zlib: return Inflate(packed, maxOutput, fault);
        case Compression::Lzma: return Unlzma(packed, maxOutput, fault);
        case Compression::None: break;
    }
    packed = packed.first(static_cast<size_t>(std::min<uint64_t>(packed.size(), maxOutput)));
    return {packed.begin(), packed.end()};
}

}  // namespace kv::movies
