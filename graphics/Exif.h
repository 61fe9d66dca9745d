#pragma once
// What a camera records in a JPEG's EXIF block (APP1 "Exif", a small TIFF structure):
// the date the photograph was taken and the small JPEG thumbnail stored beside it; and
// the picture's size from the frame header, found without decoding. Every reader here
// reads only inside the bytes it is given (the start of a file is enough when it holds
// the segments sought), refuses offsets outside them, loops of IFDs and counts that
// cannot fit, and never throws.
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "graphics/Bitmap.h"

namespace kv {

// The TIFF data of the first EXIF block before the image data, or an empty span.
std::span<const uint8_t> FindJpegExif(std::span<const uint8_t> jpeg);

// "YYYY:MM:DD HH:MM:SS": DateTimeOriginal of the EXIF sub-IFD, else DateTime of IFD0;
// nothing when neither holds a date of that form (cameras write blanks when the clock
// is not set).
std::optional<std::string> ReadJpegDateTaken(std::span<const uint8_t> jpeg);

// The embedded thumbnail of IFD1 (a JPEG stream starting with FF D8), a part of `jpeg`.
std::optional<std::span<const uint8_t>> ReadJpegThumbnail(std::span<const uint8_t> jpeg);

struct JpegFrameSize {
    int Width = 0;
    int Height = 0;
};

// The stored size from the frame header (SOFn) before the image data; nothing when the
// segments before it run past the end of `jpeg` or the size is zero.
std::optional<JpegFrameSize> ReadJpegFrameSize(std::span<const uint8_t> jpeg);

// The embedded thumbnail as a small picture of the photograph: decoded, the black bars
// a camera pads it with to its own proportions cut off, and turned upright by the
// photograph's orientation. Empty when there is none, when it cannot be decoded, or when
// its proportions differ from the photograph's in any other way (then only a decode of
// the photograph itself shows it truly). `jpeg` may be the start of a file holding the
// EXIF block and the frame header.
Bitmap ReadJpegThumbnailPicture(std::span<const uint8_t> jpeg);

}  // namespace kv
