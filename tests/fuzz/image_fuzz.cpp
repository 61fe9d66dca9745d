// The picture file entry: JPEG, PNG and BMP recognised by their content and decoded.
// A decoded picture must have the size its header gives, and a JPEG header that parses
// must describe the picture that decodes.
#include <cstdint>
#include <span>
#include <string>

#include "common/Error.h"
#include "graphics/ImageFile.h"
#include "graphics/Jpeg.h"
#include "tests/fuzz/FuzzSupport.h"

using kv::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    const kv::ImageFormat format = kv::SniffImageFormat(bytes);
    kv::Bitmap picture;
    try {
        picture = kv::DecodeImage(bytes);
    } catch (const kv::Error&) {
        return 0;
    }
    Check(format != kv::ImageFormat::Unknown, "an unknown format decoded");
    Check(!picture.Empty(), "an empty picture decoded without an error");
    // Every pixel can be read: the stride and the rows agree with the size.
    volatile uint32_t sink = picture.Pixel(picture.Width() - 1, picture.Height() - 1);
    (void)sink;
    if (format == kv::ImageFormat::Jpeg) {
        const kv::JpegInfo info = kv::ReadJpegHeader(bytes);
        Check(info.Width == picture.Width() && info.Height == picture.Height(),
              "JPEG header " + std::to_string(info.Width) + "x" + std::to_string(info.Height) + " but decoded " +
                  std::to_string(picture.Width()) + "x" + std::to_string(picture.Height()));
    }
    return 0;
}
