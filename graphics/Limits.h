#pragma once
// What one picture or movie from outside may make us allocate, in one place. The show
// runs as a 32-bit program with about 2 GB of address space shared by the shell, the
// transition buffers and the decoders, so no single input may take more than a fraction
// of it. Every reader checks the sizes a file declares against these caps before it
// allocates or decodes anything.
#include <cstdint>

#include "common/Error.h"

namespace kv {

// Largest width or height of a picture we decode.
inline constexpr int kMaxPictureSide = 32768;

// Largest decoded picture: 64 Mpixel, 256 MiB as a 32-bit bitmap (an 8000 x 8000
// photograph fits; a 16384 x 4096 panorama fits). A JPEG that the caller will show
// smaller is decoded at a reduced scale, so only its reduced size counts.
inline constexpr uint64_t kMaxPicturePixels = 64u << 20;

// Working memory libjpeg may take beside the decoded picture: a progressive or
// multi-scan JPEG holds the coefficients of the whole picture at its full size (two
// bytes per sample), which for a 64 Mpixel colour picture is at most 384 MiB.
inline constexpr uint64_t kMaxJpegWorkBytes = 384u << 20;

// Largest movie body after zlib or LZMA decompression.
inline constexpr uint64_t kMaxInflatedBytes = 256u << 20;

// "64 Mpixel", for messages.
inline constexpr unsigned kMaxPictureMpixels = static_cast<unsigned>(kMaxPicturePixels >> 20);

// Raises kv::Error when a picture of width x height pixels is over kMaxPicturePixels.
inline void CheckPictureSize(uint64_t width, uint64_t height) {
    if (width * height > kMaxPicturePixels)
        throw Error(Format("the picture is %llux%llu pixels, over the limit of %u Mpixel",
                           static_cast<unsigned long long>(width), static_cast<unsigned long long>(height),
                           kMaxPictureMpixels));
}

}  // namespace kv
