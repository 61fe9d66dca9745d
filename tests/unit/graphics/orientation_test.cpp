#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "graphics/Bitmap.h"
#include "graphics/Jpeg.h"
#include "graphics/Orientation.h"

namespace {

// A bitmap whose pixels are letters, one row per string: "abc" is a row of 'a','b','c'.
kv::Bitmap Letters(const std::vector<std::string>& rows) {
    kv::Bitmap b(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()));
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x) b.SetPixel(x, y, static_cast<uint32_t>(rows[y][x]));
    return b;
}

std::vector<std::string> RowsOf(const kv::Bitmap& b) {
    std::vector<std::string> rows;
    for (int y = 0; y < b.Height(); ++y) {
        std::string row;
        for (int x = 0; x < b.Width(); ++x) row += static_cast<char>(b.Pixel(x, y));
        rows.push_back(row);
    }
    return rows;
}

TEST(Orientation, TurnsEachOfTheEightUpright) {
    const kv::Bitmap stored = Letters({"abc", "def"});
    const struct {
        int orientation;
        std::vector<std::string> upright;
    } cases[] = {
        {1, {"abc", "def"}},       {2, {"cba", "fed"}},       {3, {"fed", "cba"}},
        {4, {"def", "abc"}},       {5, {"ad", "be", "cf"}},   {6, {"da", "eb", "fc"}},
        {7, {"fc", "eb", "da"}},   {8, {"cf", "be", "ad"}},   {0, {"abc", "def"}},
        {9, {"abc", "def"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RowsOf(kv::ApplyOrientation(stored, c.orientation)), c.upright) << "orientation " << c.orientation;
    EXPECT_EQ(RowsOf(kv::ApplyOrientation(Letters({"a"}), 6)), std::vector<std::string>{"a"});
}

// An EXIF block: "Exif\0\0", a TIFF header in the given byte order, and IFD0 with the
// given entries (tag, type, count, value), values stored in the entry itself.
struct Entry {
    uint16_t tag, type;
    uint32_t count, value;
};
std::vector<uint8_t> ExifBlock(bool bigEndian, const std::vector<Entry>& entries) {
    std::vector<uint8_t> b = {'E', 'x', 'i', 'f', 0, 0};
    auto u16 = [&](uint32_t v) {
        if (bigEndian) b.insert(b.end(), {uint8_t(v >> 8), uint8_t(v)});
        else b.insert(b.end(), {uint8_t(v), uint8_t(v >> 8)});
    };
    auto u32 = [&](uint32_t v) {
        if (bigEndian) u16(v >> 16), u16(v & 0xFFFF);
        else u16(v & 0xFFFF), u16(v >> 16);
    };
    b.insert(b.end(), bigEndian ? std::initializer_list<uint8_t>{'M', 'M'} : std::initializer_list<uint8_t>{'I', 'I'});
    u16(42);
    u32(8);
    u16(static_cast<uint32_t>(entries.size()));
    for (const auto& e : entries) {
        u16(e.tag);
        u16(e.type);
        u32(e.count);
        if (e.type == 3) u16(e.value), u16(0);  // a SHORT sits in the first two bytes
        else u32(e.value);
    }
    u32(0);
    return b;
}

// A small real JPEG with `segment` (an APP1 body) inserted right after its start marker.
kv::Bytes JpegWithApp1(const std::vector<uint8_t>& segment) {
    kv::Bitmap picture(16, 8);
    kv::Bytes jpeg = kv::EncodeJpeg(picture);
    std::vector<uint8_t> marker = {0xFF, 0xE1, uint8_t((segment.size() + 2) >> 8), uint8_t(segment.size() + 2)};
    marker.insert(marker.end(), segment.begin(), segment.end());
    jpeg.insert(jpeg.begin() + 2, marker.begin(), marker.end());
    return jpeg;
}

TEST(Orientation, ReadsTheTagInEitherByteOrderAndIgnoresWhatItCannotTrust) {
    const Entry other{0x010F, 2, 4, 0x41424344};  // Make, an ASCII value
    const struct {
        const char* name;
        kv::Bytes jpeg;
        int expected;
    } cases[] = {
        {"little-endian 6", JpegWithApp1(ExifBlock(false, {other, {0x0112, 3, 1, 6}})), 6},
        {"big-endian 8", JpegWithApp1(ExifBlock(true, {{0x0112, 3, 1, 8}, other})), 8},
        {"big-endian 3", JpegWithApp1(ExifBlock(true, {{0x0112, 3, 1, 3}})), 3},
        {"no orientation entry", JpegWithApp1(ExifBlock(false, {other})), 1},
        {"value out of range", JpegWithApp1(ExifBlock(false, {{0x0112, 3, 1, 9}})), 1},
        {"wrong type", JpegWithApp1(ExifBlock(false, {{0x0112, 4, 1, 6}})), 1},
        {"no EXIF block", kv::EncodeJpeg(kv::Bitmap(8, 8)), 1},
        {"another APP1", JpegWithApp1({'h', 't', 't', 'p', ':', '/', '/'}), 1},
        {"not a JPEG", kv::Bytes{'B', 'M', 0, 0, 0, 0}, 1},
    };
    for (const auto& c : cases) EXPECT_EQ(kv::ReadJpegOrientation(c.jpeg), c.expected) << c.name;

    // An entry count that runs past the block, an IFD offset past it, and every cut of
    // a good file: never a read outside the data (the sanitizers watch), never a throw.
    std::vector<uint8_t> block = ExifBlock(false, {{0x0112, 3, 1, 6}});
    std::vector<uint8_t> longCount = ExifBlock(false, {other});
    longCount[14] = 0xFF;  // 255 entries in a block that holds one
    EXPECT_EQ(kv::ReadJpegOrientation(JpegWithApp1(longCount)), 1);
    std::vector<uint8_t> farIfd = block;
    farIfd[10] = 0xF0;
    EXPECT_EQ(kv::ReadJpegOrientation(JpegWithApp1(farIfd)), 1);
    const kv::Bytes good = JpegWithApp1(block);
    for (size_t n = 0; n < 64; ++n) {
        const std::vector<uint8_t> cut(good.begin(), good.begin() + static_cast<ptrdiff_t>(n));
        const int got = kv::ReadJpegOrientation(cut);
        EXPECT_TRUE(got == 1 || got == 6) << n;
    }
}

TEST(Orientation, DecodeAtLeastPicksTheSmallestSufficientScale) {
    kv::Bitmap picture(800, 600);
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x) picture.SetPixel(x, y, 0xFF000000u | (x < 400 ? 0xFF0000u : 0x0000FFu));
    const kv::Bytes jpeg = kv::EncodeJpeg(picture);
    const struct {
        int minW, minH, w, h;
    } cases[] = {
        {100, 75, 100, 75},   {101, 75, 200, 150}, {100, 76, 200, 150}, {500, 1, 500, 375},
        {0, 0, 800, 600},     {801, 600, 800, 600}, {1, 1, 100, 75},
    };
    for (const auto& c : cases) {
        const kv::Bitmap got = kv::DecodeJpegAtLeast(jpeg, c.minW, c.minH);
        EXPECT_EQ(got.Width(), c.w) << c.minW << "x" << c.minH;
        EXPECT_EQ(got.Height(), c.h) << c.minW << "x" << c.minH;
        // The content scales with it: red on the left, blue on the right.
        EXPECT_GT(got.Pixel(got.Width() / 4, got.Height() / 2) >> 16 & 0xFF, 200u);
        EXPECT_GT(got.Pixel(got.Width() * 3 / 4, got.Height() / 2) & 0xFF, 200u);
    }
}

}  // namespace
