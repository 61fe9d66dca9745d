#pragma once
// Decoding the bitmaps a movie stores (movies/Movie.h BitmapData) into premultiplied
// B, G, R, A pixels, ready to fill shapes with.
#include <cstdint>

#include "graphics/Bitmap.h"
#include "graphics/Limits.h"
#include "movies/Movie.h"

namespace kv::movies {

// No movie bitmap is decoded larger than this many pixels.
inline constexpr uint64_t kMaxBitmapPixels = kMaxPicturePixels;

// JPEG (with its alpha plane multiplied in), PNG and GIF (the first image), and the
// lossless formats: colour-mapped, 15-bit and 24-bit rows, and premultiplied ARGB. A
// bitmap that cannot be decoded raises kv::Error: "JPEG error #%d", "PNG image is not
// valid", or "Movie bitmap is damaged: <what>" / "Movie bitmap is too large: WxH".
Bitmap DecodeBitmap(const BitmapData& bitmap);

}  // namespace kv::movies
