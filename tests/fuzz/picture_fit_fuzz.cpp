// kvpack's picture preparation: a JPEG is turned upright by its EXIF orientation and
// fitted into a box by a scaled decode and a resample; other pictures are decoded and
// fitted; the result is encoded as JPEG. The first two bytes choose the box (1 to 256
// pixels a side, kept small so that each run is quick), the rest is the picture. The
// EXIF readers the studio uses on the same bytes give only what lies inside them.
#include <cstdint>
#include <span>
#include <string>
#include <tuple>

#include "common/Error.h"
#include "graphics/Exif.h"
#include "graphics/ImageFile.h"
#include "graphics/Jpeg.h"
#include "graphics/Orientation.h"
#include "graphics/Resample.h"
#include "tests/fuzz/FuzzSupport.h"

using kv::fuzz::Check;

namespace {

std::string Size(int w, int h) { return std::to_string(w) + "x" + std::to_string(h); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const int boxW = 1 + data[0], boxH = 1 + data[1];
    const std::span<const uint8_t> bytes(data + 2, size - 2);

    if (const auto thumb = kv::ReadJpegThumbnail(bytes))
        Check(thumb->data() >= bytes.data() && thumb->size() >= 2 &&
                  thumb->data() + thumb->size() <= bytes.data() + bytes.size() && (*thumb)[0] == 0xFF &&
                  (*thumb)[1] == 0xD8,
              "the thumbnail outside the data or not a JPEG stream");
    if (const auto date = kv::ReadJpegDateTaken(bytes)) Check(date->size() == 19, "date taken \"" + *date + "\"");
    const kv::Bitmap small = kv::ReadJpegThumbnailPicture(bytes);
    Check(small.Width() <= 1024 && small.Height() <= 1024, "thumbnail picture " + Size(small.Width(), small.Height()));
    const auto frame = kv::ReadJpegFrameSize(bytes);
    if (frame) Check(frame->Width > 0 && frame->Height > 0, "frame size " + Size(frame->Width, frame->Height));

    const int orientation = kv::ReadJpegOrientation(bytes);
    Check(orientation >= 1 && orientation <= 8, "orientation " + std::to_string(orientation));
    try {
        kv::Bitmap image;
        int w = 0, h = 0;
        if (kv::SniffImageFormat(bytes) == kv::ImageFormat::Jpeg) {
            const kv::JpegInfo info = kv::ReadJpegHeader(bytes);
            if (frame)
                Check(frame->Width == info.Width && frame->Height == info.Height,
                      "frame size " + Size(frame->Width, frame->Height) + ", header " + Size(info.Width, info.Height));
            const bool swap = kv::SwapsAxes(orientation);
            const int uprightW = swap ? info.Height : info.Width, uprightH = swap ? info.Width : info.Height;
            std::tie(w, h) = kv::FitWithin(uprightW, uprightH, boxW, boxH);
            const int storedW = swap ? h : w, storedH = swap ? w : h;
            image = kv::DecodeJpegAtLeast(bytes, storedW, storedH);
            Check(image.Width() >= storedW && image.Height() >= storedH,
                  "scaled decode " + Size(image.Width(), image.Height()) + " below " + Size(storedW, storedH));
            Check(image.Width() <= info.Width && image.Height() <= info.Height, "scaled decode above the stored size");
            if (image.Width() != storedW || image.Height() != storedH) image = kv::ScaleBitmap(image, storedW, storedH);
            if (orientation != 1) image = kv::ApplyOrientation(image, orientation);
        } else {
            image = kv::DecodeImage(bytes);
            std::tie(w, h) = kv::FitWithin(image.Width(), image.Height(), boxW, boxH);
            if (w != image.Width() || h != image.Height()) image = kv::ScaleBitmap(image, w, h);
        }
        Check(w >= 1 && h >= 1 && w <= boxW && h <= boxH, "fitted " + Size(w, h) + " outside the box " + Size(boxW, boxH));
        Check(image.Width() == w && image.Height() == h, "prepared " + Size(image.Width(), image.Height()) + ", fitted " + Size(w, h));
        const kv::Bytes stored = kv::EncodeJpeg(image, 90);
        const kv::JpegInfo back = kv::ReadJpegHeader(stored);
        Check(back.Width == w && back.Height == h, "the encoded picture's size");
    } catch (const kv::Error&) {
    }
    return 0;
}
