#pragma once
// The orientation a camera records in a JPEG's EXIF block, and turning a picture upright
// by it. Values follow the EXIF Orientation tag: 1 top-left (upright), 2 top-right
// (mirrored), 3 bottom-right (upside down), 4 bottom-left, 5 left-top, 6 right-top
// (turn a quarter clockwise to stand upright), 7 right-bottom, 8 left-bottom.
#include <cstdint>
#include <span>
#include <utility>

#include "graphics/Bitmap.h"

namespace kv {

// The Orientation tag of the first EXIF block (APP1 "Exif") before the image data, or 1
// when there is none or it is unreadable. Reads only inside `data`; never throws.
int ReadJpegOrientation(std::span<const uint8_t> data);

// Orientations 5 to 8 swap width and height.
inline bool SwapsAxes(int orientation) { return orientation >= 5 && orientation <= 8; }

// The stored picture turned and mirrored so that it stands upright. Values outside 2..8
// return a copy.
Bitmap ApplyOrientation(const Bitmap& stored, int orientation);

}  // namespace kv
