#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SwfWriter.h"
#include "common/Error.h"
#include "graphics/Png.h"
#include "movies/MovieBitmaps.h"

namespace swf = kv::test::swf;
using kv::movies::BitmapData;
using swf::Bytes;

namespace {

BitmapData Lossless(uint8_t format, uint16_t w, uint16_t h, const Bytes& raw, bool alpha, uint16_t tableSize = 0) {
    BitmapData b;
    b.Kind = BitmapData::Format::Lossless;
    b.LosslessFormat = format;
    b.Width = w;
    b.Height = h;
    b.ColorTableSize = tableSize;
    b.HasAlpha = alpha;
    b.Data = swf::Zlib(raw);
    return b;
}

std::vector<uint32_t> Pixels(const kv::Bitmap& b) {
    std::vector<uint32_t> out;
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x) out.push_back(b.Pixel(x, y));
    return out;
}

// Every lossless format, rows padded to 32 bits, as premultiplied 0xAARRGGBB.
TEST(MovieBitmaps, LosslessFormats) {
    struct Case {
        const char* what;
        BitmapData data;
        std::vector<uint32_t> expected;  // 3 x 2 pixels
    };
    const Case cases[] = {
        {"colour-mapped",
         Lossless(3, 3, 2, {255, 0, 0, 0, 0, 255, /*rows*/ 0, 1, 0, 9, 1, 1, 2, 9}, false, 1),
         {0xFFFF0000, 0xFF0000FF, 0xFFFF0000, 0xFF0000FF, 0xFF0000FF, 0}},
        {"colour-mapped with alpha (straight colours)",
         Lossless(3, 3, 2, {255, 0, 0, 255, 0, 0, 255, 51, /*rows*/ 0, 1, 1, 0, 1, 0, 0, 0}, true, 1),
         {0xFFFF0000, 0x33000033, 0x33000033, 0x33000033, 0xFFFF0000, 0xFFFF0000}},
        {"15-bit",
         Lossless(4, 3, 2, {0x7C, 0x00, 0x03, 0xE0, 0x00, 0x1F, 0, 0, /*row 2*/ 0x7F, 0xFF, 0x00, 0x00, 0x42, 0x10, 0, 0},
                  false),
         {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF, 0xFF000000, 0xFF848484}},
        {"24-bit",
         Lossless(5, 3, 2, {0, 1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 10, 11, 12, 0, 13, 14, 15, 0, 16, 17, 18}, false),
         {0xFF010203, 0xFF040506, 0xFF070809, 0xFF0A0B0C, 0xFF0D0E0F, 0xFF101112}},
        {"premultiplied ARGB, a colour above its alpha kept within it",
         Lossless(5, 3, 2, {255, 1, 2, 3, 128, 100, 50, 0, 0, 0, 0, 0, 64, 200, 64, 10, 1, 1, 1, 1, 255, 255, 255, 255},
                  true),
         {0xFF010203, 0x80643200, 0, 0x4040400A, 0x01010101, 0xFFFFFFFF}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const kv::Bitmap b = kv::movies::DecodeBitmap(c.data);
        ASSERT_EQ(b.Width(), 3);
        ASSERT_EQ(b.Height(), 2);
        EXPECT_EQ(Pixels(b), c.expected);
    }
}

// A GIF of 3 x 2 pixels, colour 3 transparent, written with a clear code before every
// two pixels so the codes stay 3 bits wide.
Bytes TinyGif(bool interlaced) {
    swf::BitWriter w;
    w.Append({'G', 'I', 'F', '8', '9', 'a'}).U16(3).U16(2).U8(0x81).U8(0).U8(0);
    w.Append({255, 0, 0, 0, 255, 0, 0, 0, 255, 9, 9, 9});
    w.Append({0x21, 0xF9, 4, 0x01, 0, 0, 3, 0});
    w.U8(0x2C).U16(0).U16(0).U16(3).U16(2).U8(interlaced ? 0x40 : 0).U8(2);
    // Pixels 0 1 2 / 3 1 0: rows in order (with two rows, interlacing keeps that order).
    const int codes[] = {4, 0, 1, 4, 2, 3, 4, 1, 0, 5};
    Bytes data;
    uint32_t bits = 0;
    int have = 0;
    for (int c : codes) {
        bits |= static_cast<uint32_t>(c) << have;
        have += 3;
        while (have >= 8) data.push_back(static_cast<uint8_t>(bits)), bits >>= 8, have -= 8;
    }
    if (have > 0) data.push_back(static_cast<uint8_t>(bits));
    w.U8(static_cast<uint32_t>(data.size())).Append(data).U8(0).U8(0x3B);
    return w.Data();
}

TEST(MovieBitmaps, PngAndGifInJpegTags) {
    kv::Bitmap straight(2, 1);
    straight.SetPixel(0, 0, 0x80FF8040);
    straight.SetPixel(1, 0, 0xFF102030);
    BitmapData png;
    png.Kind = BitmapData::Format::Png;
    png.Data = kv::EncodePng(straight, true);
    EXPECT_EQ(Pixels(kv::movies::DecodeBitmap(png)), (std::vector<uint32_t>{0x80804020, 0xFF102030}));

    for (bool interlaced : {false, true}) {
        BitmapData gif;
        gif.Kind = BitmapData::Format::Png;
        gif.Data = TinyGif(interlaced);
        EXPECT_EQ(Pixels(kv::movies::DecodeBitmap(gif)),
                  (std::vector<uint32_t>{0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0, 0xFF00FF00, 0xFFFF0000}));
    }
}

TEST(MovieBitmaps, BadBitmapsRaiseClearErrors) {
    BitmapData damagedZlib = Lossless(5, 2, 2, Bytes(16, 0), false);
    damagedZlib.Data[0] = 0;  // not a zlib header
    BitmapData badJpeg;
    badJpeg.Data = {0xFF, 0xD8, 0xFF, 0xC0, 0, 3, 0, 0xFF, 0xD9};
    BitmapData badPng;
    badPng.Kind = BitmapData::Format::Png;
    badPng.Data = {0x89, 'P', 'N', 'G', 13, 10, 26, 10, 0, 0};
    BitmapData cutGif;
    cutGif.Kind = BitmapData::Format::Png;
    cutGif.Data = TinyGif(false);
    cutGif.Data.resize(30);
    BitmapData hugePng;
    hugePng.Kind = BitmapData::Format::Png;
    hugePng.Data = kv::EncodePng(kv::Bitmap(1, 1));
    hugePng.Data[16 + 1] = 0x7F;  // the header chunk's width and height: 8 million each
    hugePng.Data[20 + 1] = 0x7F;
    struct Case {
        const char* what;
        BitmapData data;
        std::string message;
    };
    const Case cases[] = {
        {"unknown format", Lossless(7, 2, 2, Bytes(16, 0), false), "Movie bitmap is damaged: unknown pixel format 7"},
        {"too large", Lossless(5, 65535, 65535, Bytes(16, 0), true), "Movie bitmap is too large: 65535x65535"},
        {"too little pixel data", Lossless(4, 3, 2, Bytes(15, 0), false),
         "Movie bitmap is damaged: its pixel data is too short"},
        {"no table", Lossless(3, 1, 1, Bytes(2, 0), false, 255), "Movie bitmap is damaged: its pixel data is too short"},
        {"damaged zlib", damagedZlib, "Movie bitmap is damaged: its compressed data is damaged"},
        {"damaged JPEG", badJpeg, "JPEG error #"},
        {"damaged PNG", badPng, "PNG image is not valid"},
        {"huge PNG", hugePng, "Movie bitmap is too large: 8323073x8323073"},
        {"GIF cut short", cutGif, "Movie bitmap is damaged: its GIF data ends early"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            kv::movies::DecodeBitmap(c.data);
            ADD_FAILURE() << "no error";
        } catch (const kv::Error& e) {
            EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << e.what();
        }
    }
}

}  // namespace
