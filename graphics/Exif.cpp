#include "graphics/Exif.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "common/Error.h"
#include "graphics/Jpeg.h"
#include "graphics/Orientation.h"

namespace kv {
namespace {

// Calls visit(marker, body) for each marker segment from the start of the stream up to
// the start of scan, until visit returns true. Segments are FF xx and a big-endian length
// that counts itself (but TEM and RSTn, which stand alone); fill bytes (FF FF ...) may
// stand before a marker. Stops at the first segment that does not fit inside `data`.
template <typename Visit>
void WalkSegments(std::span<const uint8_t> data, Visit visit) {
    const uint8_t* p = data.data();
    const size_t size = data.size();
    if (size < 4 || p[0] != 0xFF || p[1] != 0xD8) return;
    size_t at = 2;
    while (at + 4 <= size) {
        if (p[at] != 0xFF) return;
        const uint8_t marker = p[at + 1];
        if (marker == 0xFF) {
            ++at;
            continue;
        }
        if (marker == 0xDA || marker == 0xD9) return;  // image data or end
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {  // standalone: no length
            at += 2;
            continue;
        }
        const size_t length = static_cast<size_t>(p[at + 2]) << 8 | p[at + 3];
        if (length < 2 || length > size - at - 2) return;
        if (visit(marker, data.subspan(at + 4, length - 2))) return;
        at += 2 + length;
    }
}

// One IFD entry as stored: its value is in the entry's last four bytes when it fits
// there, else at the offset those bytes hold.
struct Entry {
    uint32_t Tag = 0, Type = 0, Count = 0;
    size_t At = 0;  // where the entry starts
};

class Tiff {
public:
    explicit Tiff(std::span<const uint8_t> data) : data_(data) {
        if (data.size() < 8) return;
        if (data[0] == 'I' && data[1] == 'I') big_ = false;
        else if (data[0] == 'M' && data[1] == 'M') big_ = true;
        else return;
        uint32_t magic = 0;
        valid_ = U16(2, magic) && magic == 42;
    }
    bool Valid() const { return valid_; }
    std::span<const uint8_t> Data() const { return data_; }

    bool U16(size_t at, uint32_t& out) const {
        if (at > data_.size() || data_.size() - at < 2) return false;
        const uint8_t* q = data_.data() + at;
        out = big_ ? (uint32_t{q[0]} << 8 | q[1]) : (q[0] | uint32_t{q[1]} << 8);
        return true;
    }
    bool U32(size_t at, uint32_t& out) const {
        uint32_t first, second;
        if (!U16(at, first) || !U16(at + 2, second)) return false;
        out = big_ ? first << 16 | second : second << 16 | first;
        return true;
    }

    // The IFD at `offset`: its entries, or false when its entry table does not fit.
    // Also gives the offset of the next IFD (0 when there is none or it is unreadable).
    bool Ifd(uint32_t offset, std::span<const uint8_t>& table, uint32_t& count, uint32_t& next) const {
        next = 0;
        if (!U16(offset, count)) return false;
        const size_t start = static_cast<size_t>(offset) + 2;
        if (count * size_t{12} > data_.size() - start) return false;  // U16 above leaves start <= size
        table = data_.subspan(start, count * size_t{12});
        if (!U32(start + count * size_t{12}, next)) next = 0;
        return true;
    }

    std::optional<Entry> Find(uint32_t ifd, uint32_t tag) const {
        std::span<const uint8_t> table;
        uint32_t count, next;
        if (!Ifd(ifd, table, count, next)) return std::nullopt;
        const size_t start = static_cast<size_t>(ifd) + 2;
        for (uint32_t i = 0; i < count; ++i) {
            Entry e;
            e.At = start + size_t{i} * 12;
            if (!U16(e.At, e.Tag) || e.Tag != tag) continue;
            if (!U16(e.At + 2, e.Type) || !U32(e.At + 4, e.Count)) return std::nullopt;
            return e;
        }
        return std::nullopt;
    }

    // A single SHORT, LONG or IFD-typed value.
    std::optional<uint32_t> Number(const Entry& e) const {
        if (e.Count != 1) return std::nullopt;
        uint32_t v;
        if (e.Type == 3 && U16(e.At + 8, v)) return v;
        if ((e.Type == 4 || e.Type == 13) && U32(e.At + 8, v)) return v;
        return std::nullopt;
    }

    // The bytes of an ASCII value, or an empty span when they lie outside the block.
    std::span<const uint8_t> Ascii(const Entry& e) const {
        if (e.Type != 2) return {};
        if (e.Count <= 4) return data_.subspan(e.At + 8, e.Count);  // the entry fits: At + 12 <= size
        uint32_t offset;
        if (!U32(e.At + 8, offset) || offset > data_.size() || data_.size() - offset < e.Count) return {};
        return data_.subspan(offset, e.Count);
    }

    uint32_t FirstIfd() const {
        uint32_t offset = 0;
        return valid_ && U32(4, offset) ? offset : 0;
    }

private:
    std::span<const uint8_t> data_;
    bool big_ = false;
    bool valid_ = false;
};

bool Digits(const uint8_t* p, int n) {
    for (int i = 0; i < n; ++i)
        if (p[i] < '0' || p[i] > '9') return false;
    return true;
}

int Number2(const uint8_t* p) { return (p[0] - '0') * 10 + (p[1] - '0'); }

// "YYYY:MM:DD HH:MM:SS" with a month and a day: cameras without a set clock write
// spaces or zeros, which date nothing.
std::optional<std::string> DateOf(std::span<const uint8_t> text) {
    if (text.size() < 19) return std::nullopt;
    const uint8_t* p = text.data();
    if (text.size() > 19 && p[19] != 0) return std::nullopt;
    if (!Digits(p, 4) || p[4] != ':' || !Digits(p + 5, 2) || p[7] != ':' || !Digits(p + 8, 2) || p[10] != ' ' ||
        !Digits(p + 11, 2) || p[13] != ':' || !Digits(p + 14, 2) || p[16] != ':' || !Digits(p + 17, 2))
        return std::nullopt;
    const int month = Number2(p + 5), day = Number2(p + 8);
    if (month < 1 || month > 12 || day < 1 || day > 31 || Number2(p + 11) > 23 || Number2(p + 14) > 59 ||
        Number2(p + 17) > 60)
        return std::nullopt;
    return std::string(reinterpret_cast<const char*>(p), 19);
}

// Embedded thumbnails are small; a larger one is not decoded.
constexpr int kMaxThumbnailSide = 1024;
// Bars darker than this in every channel are padding; content close to them may bleed a
// little into their edge under JPEG's compression, so the two rows or columns next to
// the content are not judged.
constexpr int kBarLevel = 40;
constexpr int kBarEdge = 2;

// Whether the pixels of [x0, x1) x [y0, y1) are all dark.
bool Dark(const Bitmap& b, int x0, int y0, int x1, int y1) {
    for (int y = y0; y < y1; ++y) {
        const uint8_t* row = b.ScanLine(y);
        for (int x = x0; x < x1; ++x)
            if (std::max({row[x * 4], row[x * 4 + 1], row[x * 4 + 2]}) > kBarLevel) return false;
    }
    return true;
}

Bitmap Crop(const Bitmap& b, int x0, int y0, int w, int h) {
    Bitmap out(w, h);
    for (int y = 0; y < h; ++y) std::copy_n(b.ScanLine(y0 + y) + x0 * 4, static_cast<size_t>(w) * 4, out.ScanLine(y));
    return out;
}

// The part of a thumbnail that shows a photograph of photoW x photoH, or an empty bitmap
// when it is not the whole thumbnail or a middle band between dark bars.
Bitmap PhotographPart(const Bitmap& thumb, int64_t photoW, int64_t photoH) {
    const int tw = thumb.Width(), th = thumb.Height();
    // Within a pixel of the photograph's proportions: all of it.
    const int64_t skew = int64_t{th} * photoW - int64_t{tw} * photoH;
    if (std::llabs(skew) <= std::max(photoW, photoH)) return thumb;
    if (skew > 0) {  // taller than the photograph: bars above and below
        const int h = static_cast<int>((int64_t{tw} * photoH * 2 + photoW) / (photoW * 2));
        const int y0 = (th - h) / 2, y1 = y0 + h;
        if (h < 1 || y0 <= kBarEdge || th - y1 <= kBarEdge) return {};
        if (!Dark(thumb, 0, 0, tw, y0 - kBarEdge) || !Dark(thumb, 0, y1 + kBarEdge, tw, th)) return {};
        return Crop(thumb, 0, y0, tw, h);
    }
    const int w = static_cast<int>((int64_t{th} * photoW * 2 + photoH) / (photoH * 2));  // bars left and right
    const int x0 = (tw - w) / 2, x1 = x0 + w;
    if (w < 1 || x0 <= kBarEdge || tw - x1 <= kBarEdge) return {};
    if (!Dark(thumb, 0, 0, x0 - kBarEdge, th) || !Dark(thumb, x1 + kBarEdge, 0, tw, th)) return {};
    return Crop(thumb, x0, 0, w, th);
}

constexpr uint32_t kOrientation = 0x0112;
constexpr uint32_t kDateTime = 0x0132;
constexpr uint32_t kExifIfd = 0x8769;
constexpr uint32_t kDateTimeOriginal = 0x9003;
constexpr uint32_t kThumbnailOffset = 0x0201;
constexpr uint32_t kThumbnailLength = 0x0202;

}  // namespace

std::span<const uint8_t> FindJpegExif(std::span<const uint8_t> jpeg) {
    std::span<const uint8_t> found;
    WalkSegments(jpeg, [&](uint8_t marker, std::span<const uint8_t> body) {
        if (marker != 0xE1 || body.size() < 6 || std::memcmp(body.data(), "Exif\0\0", 6) != 0) return false;
        found = body.subspan(6);
        return true;
    });
    return found;
}

int ReadJpegOrientation(std::span<const uint8_t> jpeg) {
    const Tiff tiff(FindJpegExif(jpeg));
    const uint32_t ifd0 = tiff.FirstIfd();
    if (!ifd0) return 1;
    const auto entry = tiff.Find(ifd0, kOrientation);
    if (!entry || entry->Type != 3) return 1;  // one SHORT
    const auto value = tiff.Number(*entry);
    return value && *value >= 1 && *value <= 8 ? static_cast<int>(*value) : 1;
}

std::optional<std::string> ReadJpegDateTaken(std::span<const uint8_t> jpeg) {
    const Tiff tiff(FindJpegExif(jpeg));
    const uint32_t ifd0 = tiff.FirstIfd();
    if (!ifd0) return std::nullopt;
    if (const auto sub = tiff.Find(ifd0, kExifIfd)) {
        const auto offset = tiff.Number(*sub);
        // The sub-IFD must be another IFD than the one that points to it.
        if (offset && *offset != ifd0)
            if (const auto original = tiff.Find(*offset, kDateTimeOriginal))
                if (auto date = DateOf(tiff.Ascii(*original))) return date;
    }
    if (const auto modified = tiff.Find(ifd0, kDateTime)) return DateOf(tiff.Ascii(*modified));
    return std::nullopt;
}

std::optional<std::span<const uint8_t>> ReadJpegThumbnail(std::span<const uint8_t> jpeg) {
    const Tiff tiff(FindJpegExif(jpeg));
    const uint32_t ifd0 = tiff.FirstIfd();
    if (!ifd0) return std::nullopt;
    std::span<const uint8_t> table;
    uint32_t count, ifd1;
    if (!tiff.Ifd(ifd0, table, count, ifd1) || ifd1 == 0 || ifd1 == ifd0) return std::nullopt;
    const auto offsetEntry = tiff.Find(ifd1, kThumbnailOffset);
    const auto lengthEntry = tiff.Find(ifd1, kThumbnailLength);
    if (!offsetEntry || !lengthEntry) return std::nullopt;
    const auto offset = tiff.Number(*offsetEntry), length = tiff.Number(*lengthEntry);
    const auto data = tiff.Data();
    if (!offset || !length || *length < 4 || *offset > data.size() || data.size() - *offset < *length)
        return std::nullopt;
    const auto thumb = data.subspan(*offset, *length);
    if (thumb[0] != 0xFF || thumb[1] != 0xD8) return std::nullopt;
    return thumb;
}

Bitmap ReadJpegThumbnailPicture(std::span<const uint8_t> jpeg) {
    const auto thumb = ReadJpegThumbnail(jpeg);
    const auto photo = ReadJpegFrameSize(jpeg);
    if (!thumb || !photo) return {};
    try {
        const JpegInfo info = ReadJpegHeader(*thumb);
        if (info.Width < 1 || info.Height < 1 || info.Width > kMaxThumbnailSide || info.Height > kMaxThumbnailSide)
            return {};
        const Bitmap part = PhotographPart(DecodeJpeg(*thumb), photo->Width, photo->Height);
        const int orientation = ReadJpegOrientation(jpeg);
        return orientation == 1 || part.Empty() ? part : ApplyOrientation(part, orientation);
    } catch (const std::exception&) {  // kv::Error from the decoder, or no memory
        return {};
    }
}

std::optional<JpegFrameSize> ReadJpegFrameSize(std::span<const uint8_t> jpeg) {
    std::optional<JpegFrameSize> found;
    WalkSegments(jpeg, [&](uint8_t marker, std::span<const uint8_t> body) {
        // SOF0..SOF15 but DHT (C4), JPG (C8) and DAC (CC).
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (!frame) return false;
        if (body.size() >= 5) {
            const int height = body[1] << 8 | body[2], width = body[3] << 8 | body[4];
            if (width > 0 && height > 0) found = JpegFrameSize{width, height};
        }
        return true;
    });
    return found;
}

}  // namespace kv
