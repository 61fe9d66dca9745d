#include "movies/MovieBitmaps.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <span>
#include <vector>

#include "common/Error.h"
#include "graphics/Jpeg.h"
#include "graphics/Png.h"

namespace kv::movies {
namespace {

Error Damaged(const char* what) { return Error(Format("Movie bitmap is damaged: %s", what)); }

void CheckSize(uint64_t width, uint64_t height) {
    if (width * height > kMaxBitmapPixels)
        throw Error(Format("Movie bitmap is too large: %llux%llu", static_cast<unsigned long long>(width),
                           static_cast<unsigned long long>(height)));
}

// Inflates at most `size` bytes; returns how many there were.
size_t InflateInto(std::span<const uint8_t> in, uint8_t* out, size_t size) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK) throw Error("Out of memory");
    z.next_in = const_cast<Bytef*>(in.data());
    z.avail_in = static_cast<uInt>(std::min<size_t>(in.size(), UINT32_MAX));
    z.next_out = out;
    z.avail_out = static_cast<uInt>(size);
    int result = Z_OK;
    while (z.avail_out > 0 && result == Z_OK) result = inflate(&z, Z_NO_FLUSH);
    const size_t got = size - z.avail_out;
    inflateEnd(&z);
    if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR) throw Damaged("its compressed data is damaged");
    return got;
}

uint8_t Mul255(uint32_t a, uint32_t b) { return static_cast<uint8_t>((a * b + 127) / 255); }

void Put(uint8_t* p, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    p[0] = b;
    p[1] = g;
    p[2] = r;
    p[3] = a;
}

// Straight colours to premultiplied, in place.
void Premultiply(Bitmap& bitmap) {
    for (int y = 0; y < bitmap.Height(); ++y) {
        uint8_t* p = bitmap.ScanLine(y);
        for (int x = 0; x < bitmap.Width(); ++x, p += 4) {
            const uint8_t a = p[3];
            if (a == 255) continue;
            p[0] = Mul255(p[0], a);
            p[1] = Mul255(p[1], a);
            p[2] = Mul255(p[2], a);
        }
    }
}

Bitmap DecodeLossless(const BitmapData& b) {
    const size_t w = b.Width, h = b.Height;
    CheckSize(w, h);
    if (w == 0 || h == 0) return Bitmap();
    size_t rowBytes = 0, tableBytes = 0;
    const size_t entry = b.HasAlpha ? 4 : 3;
    switch (b.LosslessFormat) {
        case 3:
            tableBytes = (static_cast<size_t>(b.ColorTableSize) + 1) * entry;
            rowBytes = (w + 3) & ~size_t{3};
            break;
        case 4: rowBytes = (w * 2 + 3) & ~size_t{3}; break;
        case 5: rowBytes = w * 4; break;
        default: throw Error(Format("Movie bitmap is damaged: unknown pixel format %d", b.LosslessFormat));
    }
    std::vector<uint8_t> data(tableBytes + rowBytes * h);
    if (InflateInto(b.Data, data.data(), data.size()) < data.size()) throw Damaged("its pixel data is too short");

    Bitmap out(static_cast<int>(w), static_cast<int>(h));
    const uint8_t* pixels = data.data() + tableBytes;
    // The colour table as premultiplied BGRA; indices past it are transparent.
    uint8_t table[256][4] = {};
    if (b.LosslessFormat == 3) {
        for (size_t i = 0; i <= b.ColorTableSize; ++i) {
            const uint8_t* c = data.data() + i * entry;
            const uint8_t a = b.HasAlpha ? c[3] : 255;
            Put(table[i], Mul255(c[0], a), Mul255(c[1], a), Mul255(c[2], a), a);
        }
    }
    for (size_t y = 0; y < h; ++y) {
        const uint8_t* row = pixels + y * rowBytes;
        uint8_t* o = out.ScanLine(static_cast<int>(y));
        switch (b.LosslessFormat) {
            case 3:
                for (size_t x = 0; x < w; ++x, o += 4) std::memcpy(o, table[row[x]], 4);
                break;
            case 4:
                for (size_t x = 0; x < w; ++x, o += 4) {
                    const uint32_t v = static_cast<uint32_t>(row[2 * x] << 8 | row[2 * x + 1]);
                    const uint32_t r = (v >> 10) & 31, g = (v >> 5) & 31, bl = v & 31;
                    Put(o, static_cast<uint8_t>(r << 3 | r >> 2), static_cast<uint8_t>(g << 3 | g >> 2),
                        static_cast<uint8_t>(bl << 3 | bl >> 2), 255);
                }
                break;
            default:
                for (size_t x = 0; x < w; ++x, o += 4) {
                    const uint8_t* p = row + 4 * x;
                    if (b.HasAlpha) {
                        // Premultiplied already; a colour above its alpha is kept within it.
                        const uint8_t a = p[0];
                        Put(o, std::min(p[1], a), std::min(p[2], a), std::min(p[3], a), a);
                    } else {
                        Put(o, p[1], p[2], p[3], 255);
                    }
                }
                break;
        }
    }
    return out;
}

// ---- GIF: the first image, its transparent colour clear ----

class GifReader {
public:
    explicit GifReader(std::span<const uint8_t> d) : d_(d) {}
    uint8_t U8() {
        if (pos_ >= d_.size()) throw Damaged("its GIF data ends early");
        return d_[pos_++];
    }
    uint16_t U16() {
        const uint8_t lo = U8();
        return static_cast<uint16_t>(lo | U8() << 8);
    }
    std::span<const uint8_t> Bytes(size_t n) {
        if (n > d_.size() - pos_) throw Damaged("its GIF data ends early");
        auto s = d_.subspan(pos_, n);
        pos_ += n;
        return s;
    }
    // Data sub-blocks up to the empty one.
    std::vector<uint8_t> Blocks() {
        std::vector<uint8_t> out;
        for (uint8_t n; (n = U8()) != 0;) {
            auto b = Bytes(n);
            out.insert(out.end(), b.begin(), b.end());
        }
        return out;
    }

private:
    std::span<const uint8_t> d_;
    size_t pos_ = 0;
};

// LZW codes to colour indices: at most `count` of them (missing ones stay 0).
std::vector<uint8_t> Unlzw(const std::vector<uint8_t>& data, int minSize, size_t count) {
    if (minSize < 2 || minSize > 8) throw Damaged("its GIF code size is invalid");
    std::vector<uint8_t> out;
    out.reserve(count);
    const int clear = 1 << minSize, endCode = clear + 1;
    std::vector<uint16_t> prefix(4096);
    std::vector<uint8_t> suffix(4096), first(4096);
    for (int i = 0; i < clear; ++i) suffix[i] = first[i] = static_cast<uint8_t>(i);
    int size = minSize + 1, next = clear + 2, old = -1;
    uint32_t bits = 0;
    int have = 0;
    std::vector<uint8_t> stack;
    for (size_t i = 0; i < data.size() && out.size() < count;) {
        while (have < size && i < data.size()) {
            bits |= static_cast<uint32_t>(data[i++]) << have;
            have += 8;
        }
        if (have < size) break;
        const int code = static_cast<int>(bits & ((1u << size) - 1));
        bits >>= size;
        have -= size;
        if (code == clear) {
            size = minSize + 1;
            next = clear + 2;
            old = -1;
            continue;
        }
        if (code == endCode) break;
        int c = code;
        stack.clear();
        if (old < 0) {
            if (code >= clear) throw Damaged("its GIF data is invalid");
            out.push_back(static_cast<uint8_t>(code));
            old = code;
            continue;
        }
        if (code > next || (code == next && next >= 4096)) throw Damaged("its GIF data is invalid");
        if (code == next) {
            stack.push_back(first[old]);
            c = old;
        }
        while (c >= clear) {
            stack.push_back(suffix[c]);
            c = prefix[c];
        }
        stack.push_back(static_cast<uint8_t>(c));
        if (next < 4096) {
            prefix[next] = static_cast<uint16_t>(old);
            suffix[next] = static_cast<uint8_t>(c);
            first[next] = first[old];
            ++next;
            if (next == (1 << size) && size < 12) ++size;
        }
        for (auto it = stack.rbegin(); it != stack.rend() && out.size() < count; ++it) out.push_back(*it);
        old = code;
    }
    out.resize(count, 0);
    return out;
}

Bitmap DecodeGif(std::span<const uint8_t> data) {
    GifReader in(data);
    in.Bytes(6);  // signature
    const int width = in.U16(), height = in.U16();
    CheckSize(static_cast<uint64_t>(width), static_cast<uint64_t>(height));
    const uint8_t flags = in.U8();
    in.U8();  // background colour index
    in.U8();  // aspect ratio
    uint8_t global[256][3] = {};
    int globalSize = 0;
    if (flags & 0x80) {
        globalSize = 2 << (flags & 7);
        const auto t = in.Bytes(static_cast<size_t>(globalSize) * 3);
        std::memcpy(global, t.data(), t.size());
    }
    int transparent = -1;
    for (;;) {
        const uint8_t kind = in.U8();
        if (kind == 0x3B) throw Damaged("its GIF data holds no image");
        if (kind == 0x21) {
            const uint8_t label = in.U8();
            const auto body = in.Blocks();
            if (label == 0xF9 && body.size() >= 4 && (body[0] & 1)) transparent = body[3];
            continue;
        }
        if (kind != 0x2C) throw Damaged("its GIF data is invalid");
        const int left = in.U16(), top = in.U16(), w = in.U16(), h = in.U16();
        CheckSize(static_cast<uint64_t>(w), static_cast<uint64_t>(h));
        const uint8_t imageFlags = in.U8();
        uint8_t local[256][3] = {};
        int tableSize = globalSize;
        const uint8_t(*table)[3] = global;
        if (imageFlags & 0x80) {
            tableSize = 2 << (imageFlags & 7);
            const auto t = in.Bytes(static_cast<size_t>(tableSize) * 3);
            std::memcpy(local, t.data(), t.size());
            table = local;
        }
        const int minSize = in.U8();
        const auto indices = Unlzw(in.Blocks(), minSize, static_cast<size_t>(w) * static_cast<size_t>(h));
        Bitmap out(width, height);
        // Interlaced rows come in four passes.
        std::vector<int> rows;
        if (imageFlags & 0x40) {
            for (int pass = 0; pass < 4; ++pass) {
                static const int kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
                for (int y = kStart[pass]; y < h; y += kStep[pass]) rows.push_back(y);
            }
        } else {
            for (int y = 0; y < h; ++y) rows.push_back(y);
        }
        for (int r = 0; r < h; ++r) {
            const int y = top + rows[static_cast<size_t>(r)];
            if (y < 0 || y >= height) continue;
            uint8_t* o = out.ScanLine(y);
            for (int x = 0; x < w; ++x) {
                const int px = left + x;
                if (px >= width) break;
                const uint8_t i = indices[static_cast<size_t>(r) * static_cast<size_t>(w) + static_cast<size_t>(x)];
                if (i == transparent || i >= tableSize) continue;
                Put(o + 4 * px, table[i][0], table[i][1], table[i][2], 255);
            }
        }
        return out;
    }
}

Bitmap DecodeJpegBitmap(const BitmapData& b) {
    const JpegInfo info = ReadJpegHeader(b.Data);
    CheckSize(static_cast<uint64_t>(info.Width), static_cast<uint64_t>(info.Height));
    Bitmap out = DecodeJpeg(b.Data);
    if (b.Kind != BitmapData::Format::JpegAlpha || out.Empty()) return out;
    const size_t count = static_cast<size_t>(out.Width()) * static_cast<size_t>(out.Height());
    std::vector<uint8_t> alpha(count, 255);
    // Alpha missing at the end leaves those pixels opaque.
    InflateInto(b.AlphaData, alpha.data(), count);
    for (int y = 0; y < out.Height(); ++y) {
        uint8_t* p = out.ScanLine(y);
        const uint8_t* a = alpha.data() + static_cast<size_t>(y) * static_cast<size_t>(out.Width());
        for (int x = 0; x < out.Width(); ++x, p += 4) {
            p[0] = Mul255(p[0], a[x]);
            p[1] = Mul255(p[1], a[x]);
            p[2] = Mul255(p[2], a[x]);
            p[3] = a[x];
        }
    }
    return out;
}

}  // namespace

Bitmap DecodeBitmap(const BitmapData& bitmap) {
    switch (bitmap.Kind) {
        case BitmapData::Format::Jpeg:
        case BitmapData::Format::JpegAlpha: return DecodeJpegBitmap(bitmap);
        case BitmapData::Format::Png: {
            if (bitmap.Data.size() >= 4 && std::memcmp(bitmap.Data.data(), "GIF8", 4) == 0) return DecodeGif(bitmap.Data);
            if (bitmap.Data.size() >= 24) {
                // The size from the header chunk, checked before any pixel is allocated.
                const uint8_t* p = bitmap.Data.data() + 16;
                const uint64_t w = static_cast<uint64_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
                const uint64_t h = static_cast<uint64_t>(p[4]) << 24 | p[5] << 16 | p[6] << 8 | p[7];
                CheckSize(w, h);
            }
            Bitmap out = DecodePng(bitmap.Data);
            Premultiply(out);
            return out;
        }
        case BitmapData::Format::Lossless: return DecodeLossless(bitmap);
    }
    throw Damaged("its kind is unknown");
}

}  // namespace kv::movies
