#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "graphics/Bitmap.h"
#include "graphics/Exif.h"
#include "graphics/Jpeg.h"

namespace {

struct Entry {
    uint16_t tag, type;
    uint32_t count, value;  // a SHORT sits in the value's first two bytes
};

// Writes a TIFF block piece by piece in one byte order: data and IFDs are appended and
// their offsets returned, so that an IFD can point to what was written before it; the
// header's first-IFD offset is set last.
class TiffBuilder {
public:
    explicit TiffBuilder(bool bigEndian) : big_(bigEndian) {
        bytes_ = bigEndian ? std::vector<uint8_t>{'M', 'M'} : std::vector<uint8_t>{'I', 'I'};
        U16(42);
        U32(0);
    }
    uint32_t Data(const std::string& text) {
        const auto at = static_cast<uint32_t>(bytes_.size());
        bytes_.insert(bytes_.end(), text.begin(), text.end());
        bytes_.push_back(0);
        return at;
    }
    uint32_t Data(const std::vector<uint8_t>& data) {
        const auto at = static_cast<uint32_t>(bytes_.size());
        bytes_.insert(bytes_.end(), data.begin(), data.end());
        return at;
    }
    uint32_t Ifd(const std::vector<Entry>& entries, uint32_t next = 0) {
        if (bytes_.size() % 2) bytes_.push_back(0);
        const auto at = static_cast<uint32_t>(bytes_.size());
        U16(static_cast<uint32_t>(entries.size()));
        for (const auto& e : entries) {
            U16(e.tag);
            U16(e.type);
            U32(e.count);
            if (e.type == 3) U16(e.value), U16(0);
            else U32(e.value);
        }
        U32(next);
        return at;
    }
    // The block with its first IFD at `first`.
    std::vector<uint8_t> Block(uint32_t first) const {
        std::vector<uint8_t> b = bytes_;
        Put(b, 4, first);
        return b;
    }
    // A JPEG carrying the block in an APP1 "Exif" segment before a real picture's segments.
    kv::Bytes Jpeg(uint32_t first, const kv::Bitmap& picture = kv::Bitmap(24, 16)) const {
        std::vector<uint8_t> body = {'E', 'x', 'i', 'f', 0, 0};
        const auto block = Block(first);
        body.insert(body.end(), block.begin(), block.end());
        return WithApp1(body, picture);
    }
    static kv::Bytes WithApp1(const std::vector<uint8_t>& body, const kv::Bitmap& picture = kv::Bitmap(24, 16)) {
        kv::Bytes jpeg = kv::EncodeJpeg(picture);
        std::vector<uint8_t> segment = {0xFF, 0xE1, uint8_t((body.size() + 2) >> 8), uint8_t(body.size() + 2)};
        segment.insert(segment.end(), body.begin(), body.end());
        jpeg.insert(jpeg.begin() + 2, segment.begin(), segment.end());
        return jpeg;
    }

private:
    void U16(uint32_t v) {
        if (big_) bytes_.insert(bytes_.end(), {uint8_t(v >> 8), uint8_t(v)});
        else bytes_.insert(bytes_.end(), {uint8_t(v), uint8_t(v >> 8)});
    }
    void U32(uint32_t v) {
        if (big_) U16(v >> 16), U16(v & 0xFFFF);
        else U16(v & 0xFFFF), U16(v >> 16);
    }
    void Put(std::vector<uint8_t>& b, size_t at, uint32_t v) const {
        for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(big_ ? v >> (24 - 8 * i) : v >> (8 * i));
    }
    bool big_;
    std::vector<uint8_t> bytes_;
};

constexpr uint16_t kAscii = 2, kShort = 3, kLong = 4;
const std::string kTaken = "2021:06:05 14:30:07", kModified = "2023:11:30 09:00:00";

// A camera's layout: IFD0 with DateTime and the pointer to the EXIF sub-IFD holding
// DateTimeOriginal; each part may be left out.
struct Camera {
    bool big = false;
    std::optional<std::string> original = kTaken, modified = kModified;
    bool subIfd = true;
};

kv::Bytes CameraJpeg(const Camera& c) {
    TiffBuilder t(c.big);
    std::vector<Entry> ifd0 = {{0x010F, kAscii, 4, 0x0041424Bu}};  // Make, inline "KBA"
    if (c.modified) ifd0.push_back({0x0132, kAscii, 20, t.Data(*c.modified)});
    if (c.subIfd) {
        std::vector<Entry> sub = {{0x829A, 5, 1, t.Data(std::vector<uint8_t>(8, 1))}};  // ExposureTime
        if (c.original) sub.push_back({0x9003, kAscii, 20, t.Data(*c.original)});
        ifd0.push_back({0x8769, kLong, 1, t.Ifd(sub)});
    }
    return t.Jpeg(t.Ifd(ifd0));
}

TEST(Exif, DateTakenPrefersTheOriginalDateAndFallsBackToTheFileDate) {
    const struct {
        const char* name;
        Camera camera;
        std::optional<std::string> expected;
    } cases[] = {
        {"little-endian", {false}, kTaken},
        {"big-endian", {true}, kTaken},
        {"no original date", {false, std::nullopt}, kModified},
        {"no sub-IFD", {true, kTaken, kModified, false}, kModified},
        {"blank original date", {false, "    :  :     :  :  "}, kModified},
        {"zero original date", {true, "0000:00:00 00:00:00"}, kModified},
        {"only the original date", {true, kTaken, std::nullopt}, kTaken},
        {"no date", {false, std::nullopt, std::nullopt}, std::nullopt},
        {"a date in another form", {false, "2021-06-05 14:30:07", "5 June 2021, 14:30"}, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(kv::ReadJpegDateTaken(CameraJpeg(c.camera)), c.expected) << c.name;

    EXPECT_EQ(kv::ReadJpegDateTaken(kv::EncodeJpeg(kv::Bitmap(8, 8))), std::nullopt) << "no EXIF block";
    EXPECT_EQ(kv::ReadJpegDateTaken(std::vector<uint8_t>{'B', 'M', 0, 0}), std::nullopt) << "not a JPEG";
}

TEST(Exif, DateTakenRefusesOffsetsOutsideTheBlockAndLoops) {
    for (const bool big : {false, true}) {
        // DateTime's text said to lie past the end of the block.
        TiffBuilder outside(big);
        const uint32_t past = outside.Ifd({{0x0132, kAscii, 20, 0x7FF0}});
        EXPECT_EQ(kv::ReadJpegDateTaken(outside.Jpeg(past)), std::nullopt);
        // ... or running across its end: offset + count wraps around 32 bits.
        TiffBuilder wrap(big);
        EXPECT_EQ(kv::ReadJpegDateTaken(wrap.Jpeg(wrap.Ifd({{0x0132, kAscii, 0xFFFFFFF0u, 40}}))), std::nullopt);

        // The sub-IFD pointer points back at IFD0: the file date still serves.
        TiffBuilder loop(big);
        const uint32_t text = loop.Data(kModified);
        // IFD0 is written at the next even offset with two entries: its place is known.
        const uint32_t ifd0 = (text + 20 + 1) & ~1u;
        EXPECT_EQ(loop.Ifd({{0x0132, kAscii, 20, text}, {0x8769, kLong, 1, ifd0}}), ifd0);
        EXPECT_EQ(kv::ReadJpegDateTaken(loop.Jpeg(ifd0)), kModified);

        // An entry count far beyond what the block holds.
        TiffBuilder many(big);
        const uint32_t good = many.Ifd({{0x0132, kAscii, 20, many.Data(kModified)}});
        std::vector<uint8_t> body = {'E', 'x', 'i', 'f', 0, 0};
        auto block = many.Block(good);
        block[good] = block[good + 1] = 0xFF;
        body.insert(body.end(), block.begin(), block.end());
        EXPECT_EQ(kv::ReadJpegDateTaken(TiffBuilder::WithApp1(body)), std::nullopt);
    }
}

// A camera's layout with a thumbnail in IFD1; `offsetShift` and `length` falsify them.
kv::Bytes WithThumbnail(bool big, const std::vector<uint8_t>& thumb, int64_t offsetShift = 0,
                        std::optional<uint32_t> length = std::nullopt, bool loop = false) {
    TiffBuilder t(big);
    const uint32_t at = t.Data(thumb);
    const uint32_t ifd1 = t.Ifd({{0x0103, kShort, 1, 6},
                                 {0x0201, kLong, 1, static_cast<uint32_t>(at + offsetShift)},
                                 {0x0202, kLong, 1, length.value_or(static_cast<uint32_t>(thumb.size()))}});
    // The loop: IFD0's next is IFD0 itself, whose place is the next even offset.
    const uint32_t ifd0At = (static_cast<uint32_t>(ifd1 + 2 + 3 * 12 + 4) + 1) & ~1u;
    const uint32_t ifd0 = t.Ifd({{0x0112, kShort, 1, 1}}, loop ? ifd0At : ifd1);
    EXPECT_EQ(ifd0, ifd0At);
    return t.Jpeg(ifd0);
}

TEST(Exif, ThumbnailIsTheJpegInIfd1WhenItLiesInsideTheBlock) {
    const kv::Bytes picture = kv::EncodeJpeg(kv::Bitmap(16, 12));
    const std::vector<uint8_t> thumb(picture.begin(), picture.end());
    for (const bool big : {false, true}) {
        const kv::Bytes jpeg = WithThumbnail(big, thumb);
        ASSERT_EQ(jpeg.size(), kv::EncodeJpeg(kv::Bitmap(24, 16)).size() + 4 + 6 + ((8 + thumb.size() + 1) & ~1u) + 60);
        const auto found = kv::ReadJpegThumbnail(jpeg);
        ASSERT_TRUE(found) << big;
        EXPECT_TRUE(found->data() > jpeg.data() && found->data() + found->size() <= jpeg.data() + jpeg.size());
        EXPECT_EQ(std::vector<uint8_t>(found->begin(), found->end()), thumb);
        // It is a picture of its own with its own size; the carrier's is another.
        const auto size = kv::ReadJpegFrameSize(*found);
        ASSERT_TRUE(size);
        EXPECT_EQ(size->Width, 16);
        EXPECT_EQ(size->Height, 12);
        const auto outer = kv::ReadJpegFrameSize(jpeg);
        ASSERT_TRUE(outer);
        EXPECT_EQ(outer->Width, 24);
        EXPECT_EQ(outer->Height, 16);

        const uint32_t n = static_cast<uint32_t>(thumb.size());
        // The thumbnail at 8, then IFD1 (3 entries) and IFD0 (1 entry): the block's end.
        const uint32_t blockEnd = ((8 + n + 1) & ~1u) + 42 + 18;
        const struct {
            const char* name;
            kv::Bytes jpeg;
        } refused[] = {
            {"one byte past the block", WithThumbnail(big, thumb, 0, blockEnd - 8 + 1)},
            {"offset past the block", WithThumbnail(big, thumb, 100000)},
            {"offset plus length wraps", WithThumbnail(big, thumb, 0, 0xFFFFFFFFu)},
            {"not a JPEG stream", WithThumbnail(big, thumb, 1, n - 1)},
            {"IFD0 is its own next", WithThumbnail(big, thumb, 0, std::nullopt, true)},
            {"no IFD1", CameraJpeg({big})},
        };
        for (const auto& c : refused) EXPECT_FALSE(kv::ReadJpegThumbnail(c.jpeg)) << c.name << ", big-endian " << big;
    }
}

// Every cut of a good file, as when only the start of a file is read: the readers find
// what lies wholly inside the cut, nothing else, and never read past it (the sanitizers
// watch).
TEST(Exif, ACutFileGivesWhatItHoldsWhole) {
    const kv::Bytes picture = kv::EncodeJpeg(kv::Bitmap(16, 12));
    TiffBuilder t(false);
    const uint32_t thumbAt = t.Data(std::vector<uint8_t>(picture.begin(), picture.end()));
    const uint32_t ifd1 = t.Ifd({{0x0201, kLong, 1, thumbAt}, {0x0202, kLong, 1, uint32_t(picture.size())}});
    const uint32_t date = t.Data(kModified);
    const kv::Bytes jpeg = t.Jpeg(t.Ifd({{0x0132, kAscii, 20, date}}, ifd1));
    const size_t app1End = 2 + 2 + ((size_t{jpeg[4]} << 8) | jpeg[5]);
    size_t frameEnd = 0;  // where the frame header ends
    for (size_t i = app1End; i + 1 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
            frameEnd = i + 2 + ((size_t{jpeg[i + 2]} << 8) | jpeg[i + 3]);
            break;
        }
    ASSERT_GT(frameEnd, app1End);
    for (size_t n = 0; n <= frameEnd + 2; ++n) {
        const std::vector<uint8_t> cut(jpeg.begin(), jpeg.begin() + static_cast<ptrdiff_t>(n));
        const bool whole = n >= app1End;
        EXPECT_EQ(kv::ReadJpegDateTaken(cut).has_value(), whole) << n;
        EXPECT_EQ(kv::ReadJpegThumbnail(cut).has_value(), whole) << n;
        EXPECT_EQ(kv::ReadJpegFrameSize(cut).has_value(), n >= frameEnd) << n;
    }
}

// A picture whose left half is red and right half blue inside `inner` (x, y, w, h), and
// `outside` around it.
kv::Bitmap Halves(int w, int h, int ix, int iy, int iw, int ih, uint32_t outside = 0xFF000000u) {
    kv::Bitmap b(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool in = x >= ix && x < ix + iw && y >= iy && y < iy + ih;
            b.SetPixel(x, y, !in ? outside : x < ix + iw / 2 ? 0xFFE02020u : 0xFF2020E0u);
        }
    return b;
}

// A photograph with its thumbnail in IFD1 and an orientation in IFD0.
kv::Bytes Photograph(const kv::Bitmap& photo, const kv::Bitmap& thumb, int orientation = 1) {
    TiffBuilder t(true);
    const kv::Bytes small = kv::EncodeJpeg(thumb, 95);
    const uint32_t at = t.Data(std::vector<uint8_t>(small.begin(), small.end()));
    const uint32_t ifd1 = t.Ifd({{0x0201, kLong, 1, at}, {0x0202, kLong, 1, uint32_t(small.size())}});
    return t.Jpeg(t.Ifd({{0x0112, kShort, 1, uint32_t(orientation)}}, ifd1), photo);
}

bool Reddish(uint32_t p) { return (p >> 16 & 0xFF) > 160 && (p & 0xFF) < 96; }
bool Bluish(uint32_t p) { return (p & 0xFF) > 160 && (p >> 16 & 0xFF) < 96; }

TEST(Exif, ThumbnailPictureLosesTheCamerasBarsAndStandsUpright) {
    const kv::Bitmap landscape(300, 200), portrait(200, 300);
    // 160 x 120 thumbnails: a 3:2 photograph fills 160 x 107 of it, a 2:3 one 80 x 120.
    const kv::Bitmap letterboxed = Halves(160, 120, 0, 6, 160, 107);
    const kv::Bitmap pillarboxed = Halves(160, 120, 40, 0, 80, 120);
    const struct {
        const char* name;
        kv::Bytes jpeg;
        int w, h;  // 0 x 0: no picture
        bool redOnTop;  // else red on the left
    } cases[] = {
        {"same proportions", Photograph(landscape, Halves(150, 100, 0, 0, 150, 100)), 150, 100, false},
        {"bars above and below", Photograph(landscape, letterboxed), 160, 107, false},
        {"bars left and right", Photograph(portrait, pillarboxed), 80, 120, false},
        {"turned a quarter", Photograph(landscape, letterboxed, 6), 107, 160, true},
        {"grey bars", Photograph(landscape, Halves(160, 120, 0, 6, 160, 107, 0xFF808080u)), 0, 0, false},
        {"a picture of other proportions", Photograph(landscape, Halves(160, 120, 0, 0, 160, 120)), 0, 0, false},
        {"bars too thin to judge", Photograph(kv::Bitmap(160, 116), Halves(160, 120, 0, 2, 160, 116)), 0, 0, false},
        {"no thumbnail", CameraJpeg({}), 0, 0, false},
        {"a thumbnail that does not decode", WithThumbnail(false, {0xFF, 0xD8, 0xFF, 0xC0, 0, 2, 0xFF, 0xD9}), 0, 0,
         false},
    };
    for (const auto& c : cases) {
        const kv::Bitmap got = kv::ReadJpegThumbnailPicture(c.jpeg);
        EXPECT_EQ(got.Width(), c.w) << c.name;
        EXPECT_EQ(got.Height(), c.h) << c.name;
        if (got.Empty() || got.Width() != c.w || got.Height() != c.h) continue;
        // No dark bar row or column is left at an edge (its pixels may be blurred by the
        // compression), and the halves are where the orientation puts them.
        const int w = got.Width(), h = got.Height();
        auto bright = [](uint32_t p) { return std::max({p >> 16 & 0xFF, p >> 8 & 0xFF, p & 0xFF}) > 100; };
        for (const auto& [x, y] : {std::pair{0, 0}, {w - 1, 0}, {0, h - 1}, {w - 1, h - 1}, {w / 4, 0}, {w / 4, h - 1},
                                   {3 * w / 4, 0}, {3 * w / 4, h - 1}, {0, h / 4}, {w - 1, 3 * h / 4}})
            EXPECT_TRUE(bright(got.Pixel(x, y))) << c.name << " at " << x << "," << y;
        if (c.redOnTop) EXPECT_TRUE(Reddish(got.Pixel(w / 2, 4)) && Bluish(got.Pixel(w / 2, h - 5))) << c.name;
        else EXPECT_TRUE(Reddish(got.Pixel(4, h / 2)) && Bluish(got.Pixel(w - 5, h / 2))) << c.name;
    }
}

}  // namespace
