#include "graphics/Orientation.h"

#include <cstddef>
#include <cstring>

namespace kv {
namespace {

// Bounded reads inside one TIFF block in either byte order.
class TiffReader {
public:
    TiffReader(const uint8_t* data, size_t size, bool bigEndian) : data_(data), size_(size), big_(bigEndian) {}
    bool U16(size_t at, uint32_t& out) const {
        if (at > size_ || size_ - at < 2) return false;
        out = big_ ? (data_[at] << 8 | data_[at + 1]) : (data_[at] | data_[at + 1] << 8);
        return true;
    }
    bool U32(size_t at, uint32_t& out) const {
        uint32_t hi, lo;
        if (!U16(at, big_ ? hi : lo) || !U16(at + 2, big_ ? lo : hi)) return false;
        out = hi << 16 | lo;
        return true;
    }

private:
    const uint8_t* data_;
    size_t size_;
    bool big_;
};

// The Orientation tag (0x0112, one SHORT) of IFD0 inside an EXIF block's TIFF data.
int OrientationFromTiff(const uint8_t* tiff, size_t size) {
    if (size < 8) return 1;
    bool big;
    if (tiff[0] == 'I' && tiff[1] == 'I') big = false;
    else if (tiff[0] == 'M' && tiff[1] == 'M') big = true;
    else return 1;
    const TiffReader r(tiff, size, big);
    uint32_t magic, ifd, count;
    if (!r.U16(2, magic) || magic != 42 || !r.U32(4, ifd) || !r.U16(ifd, count)) return 1;
    for (uint32_t i = 0; i < count; ++i) {
        const size_t entry = static_cast<size_t>(ifd) + 2 + static_cast<size_t>(i) * 12;
        uint32_t tag, type, n, value;
        if (!r.U16(entry, tag) || !r.U16(entry + 2, type) || !r.U32(entry + 4, n)) return 1;
        if (tag != 0x0112) continue;
        if (type != 3 || n != 1 || !r.U16(entry + 8, value)) return 1;  // SHORT, one value
        return value >= 1 && value <= 8 ? static_cast<int>(value) : 1;
    }
    return 1;
}

}  // namespace

int ReadJpegOrientation(std::span<const uint8_t> data) {
    const uint8_t* p = data.data();
    const size_t size = data.size();
    if (size < 4 || p[0] != 0xFF || p[1] != 0xD8) return 1;
    size_t at = 2;
    // Marker segments up to the start of scan: FF xx, then a big-endian length that
    // counts itself. Fill bytes (FF FF ...) may stand before a marker.
    while (at + 4 <= size) {
        if (p[at] != 0xFF) return 1;
        const uint8_t marker = p[at + 1];
        if (marker == 0xFF) {
            ++at;
            continue;
        }
        if (marker == 0xDA || marker == 0xD9) return 1;  // image data or end: no EXIF before it
        const size_t length = static_cast<size_t>(p[at + 2]) << 8 | p[at + 3];
        if (length < 2 || length > size - at - 2) return 1;
        const uint8_t* body = p + at + 4;
        const size_t bodySize = length - 2;
        if (marker == 0xE1 && bodySize >= 6 && std::memcmp(body, "Exif\0\0", 6) == 0)
            return OrientationFromTiff(body + 6, bodySize - 6);
        at += 2 + length;
    }
    return 1;
}

Bitmap ApplyOrientation(const Bitmap& stored, int orientation) {
    if (orientation < 2 || orientation > 8 || stored.Empty()) return stored;
    const int w = stored.Width(), h = stored.Height();
    const bool swap = SwapsAxes(orientation);
    Bitmap out(swap ? h : w, swap ? w : h);
    const int ow = out.Width(), oh = out.Height();
    // For each upright pixel (x, y): where it is stored.
    auto source = [&](int x, int y) -> std::pair<int, int> {
        switch (orientation) {
            case 2: return {w - 1 - x, y};
            case 3: return {w - 1 - x, h - 1 - y};
            case 4: return {x, h - 1 - y};
            case 5: return {y, x};
            case 6: return {y, h - 1 - x};
            case 7: return {w - 1 - y, h - 1 - x};
            default: return {w - 1 - y, x};  // 8
        }
    };
    const auto* in = reinterpret_cast<const uint32_t*>(stored.ScanLine(0));
    for (int y = 0; y < oh; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(out.ScanLine(y));
        // Along an upright row the source moves by a fixed step: compute the first and
        // the step once.
        const auto [x0, y0] = source(0, y);
        const auto [x1, y1] = ow > 1 ? source(1, y) : std::pair<int, int>{x0, y0};
        const ptrdiff_t step = static_cast<ptrdiff_t>(y1 - y0) * w + (x1 - x0);
        const ptrdiff_t first = static_cast<ptrdiff_t>(y0) * w + x0;
        for (int x = 0; x < ow; ++x) row[x] = in[first + step * x];
    }
    return out;
}

}  // namespace kv
