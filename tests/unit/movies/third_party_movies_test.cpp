#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "ThirdPartyMovies.h"
#include "movies/FrameRenderer.h"
#include "movies/Movie.h"
#include "movies/MoviePlayer.h"

using kv::test::ThirdPartyMovie;

// The headers of movies other programs wrote (plain ffmpeg movies, FreeHEP's
// zlib-compressed drawings, one of them recompressed with LZMA): what the reader takes from
// them agrees with the writers' own description, and none of them sets a background colour.
TEST(ThirdPartyMovies, HeadersReadAsTheirWritersDescribeThem) {
    KV_REQUIRE_MOVIE_FIXTURES();
    std::set<std::string> signatures;
    for (const ThirdPartyMovie& m : ThirdPartyMovie::All()) {
        SCOPED_TRACE(m.Name);
        signatures.insert(m.Signature);
        const kv::movies::Movie movie = kv::movies::ReadMovieFile(m.File());
        EXPECT_EQ(movie.Packing, m.Signature == "FWS"   ? kv::movies::Compression::None
                                 : m.Signature == "CWS" ? kv::movies::Compression::Zlib
                                                        : kv::movies::Compression::Lzma);
        EXPECT_EQ(int{movie.Version}, m.Version);
        EXPECT_EQ(movie.Stage.Width() / 20, m.Width);
        EXPECT_EQ(movie.Stage.Height() / 20, m.Height);
        EXPECT_DOUBLE_EQ(movie.FrameRate / 256.0, m.Rate);
        EXPECT_FALSE(movie.Background.has_value());
    }
    EXPECT_EQ(signatures, (std::set<std::string>{"FWS", "CWS", "ZWS"}));
}

namespace {

// Where the reference is flat (its 7x7 neighbourhood one colour, so no edge, glyph or
// anti-aliasing is near), our drawing has that colour too: the points inside every shape,
// stroke and gradient band wide enough to have such a point, and the background around
// them. Returns the share of such points that differ by more than the tolerance in some
// channel, and the number of points looked at.
struct FlatCheck {
    double Mismatched = 0;
    int Points = 0;
    int FirstX = -1, FirstY = -1;
};

FlatCheck CompareFlatPoints(const kv::Bitmap& ours, const kv::Bitmap& ref, int tolerance) {
    auto channel = [](uint32_t c, int shift) { return static_cast<int>((c >> shift) & 255); };
    FlatCheck result;
    int bad = 0;
    for (int y = 3; y < ref.Height() - 3; y += 2)
        for (int x = 3; x < ref.Width() - 3; x += 2) {
            const uint32_t c = ref.Pixel(x, y);
            bool flat = true;
            for (int dy = -3; dy <= 3 && flat; ++dy)
                for (int dx = -3; dx <= 3 && flat; ++dx) {
                    const uint32_t n = ref.Pixel(x + dx, y + dy);
                    for (int s = 0; s < 24; s += 8) flat = flat && std::abs(channel(n, s) - channel(c, s)) <= 2;
                }
            if (!flat) continue;
            ++result.Points;
            const uint32_t o = ours.Pixel(x, y);
            bool same = true;
            for (int s = 0; s < 24; s += 8) same = same && std::abs(channel(o, s) - channel(c, s)) <= tolerance;
            if (!same && bad++ == 0) result.FirstX = x, result.FirstY = y;
        }
    result.Mismatched = result.Points ? static_cast<double>(bad) / result.Points : 1;
    return result;
}

}  // namespace

// FreeHEP's scenes drawn by the engine against the same scenes drawn by Java2D, at the
// points where the reference is flat; the first frame of each ffmpeg movie likewise.
TEST(ThirdPartyMovies, FlatAreasHaveTheColoursTheirWritersDrew) {
    KV_REQUIRE_MOVIE_FIXTURES();
    for (const ThirdPartyMovie& m : ThirdPartyMovie::All()) {
        SCOPED_TRACE(m.Name);
        kv::movies::MoviePlayer player(std::make_shared<kv::movies::Movie>(kv::movies::ReadMovieFile(m.File())));
        kv::movies::FrameRenderer renderer;
        kv::Bitmap ours(m.Width, m.Height);
        renderer.Render(player, ours, kv::Rect{0, 0, m.Width, m.Height});
        // The references may leave places transparent: the player's white shows there.
        kv::Bitmap ref = m.Reference(1);
        for (int y = 0; y < ref.Height(); ++y)
            for (int x = 0; x < ref.Width(); ++x) {
                const uint32_t c = ref.Pixel(x, y), a = c >> 24;
                uint32_t over = 0xFF000000u;
                for (int shift = 0; shift < 24; shift += 8)
                    over |= (((c >> shift) & 255) * a + 255 * (255 - a)) / 255 << shift;
                ref.SetPixel(x, y, over);
            }
        const FlatCheck check = CompareFlatPoints(ours, ref, 12);
        // Java2D lays out and draws its text itself, where the movie holds FreeHEP's glyph
        // outlines: the text lines of these two scenes stand a little apart.
        const double allowed = m.Name.starts_with("shapes") ? 0.02 : m.Name == "fonts.swf" ? 0.005 : 0.0005;
        EXPECT_GT(check.Points, m.Width * m.Height / 40);
        EXPECT_LT(check.Mismatched, allowed) << check.Points << " points; the first that differs at "
                                             << check.FirstX << "," << check.FirstY;
    }
}
