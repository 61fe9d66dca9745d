#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "ThirdPartyMovies.h"
#include "movies/SwfHeader.h"

using kv::test::ThirdPartyMovie;

// The header reader on movies other programs wrote (plain ffmpeg movies, FreeHEP's
// zlib-compressed drawings, one of them recompressed with LZMA): what it reads agrees with
// the writers' own description, and none of them sets a background colour.
TEST(ThirdPartyMovies, HeadersReadAsTheirWritersDescribeThem) {
    KV_REQUIRE_MOVIE_FIXTURES();
    std::set<std::string> signatures;
    for (const ThirdPartyMovie& m : ThirdPartyMovie::All()) {
        SCOPED_TRACE(m.Name);
        signatures.insert(m.Signature);
        kv::SwfHeader h = kv::ReadSwfHeader(m.File());
        EXPECT_EQ(h.Compressed, m.Signature != "FWS");
        EXPECT_EQ(h.Lzma, m.Signature == "ZWS");
        EXPECT_EQ(int{h.Version}, m.Version);
        EXPECT_EQ(h.Width, m.Width);
        EXPECT_EQ(h.Height, m.Height);
        EXPECT_DOUBLE_EQ(h.FramesPerSecond(), m.Rate);
        EXPECT_FALSE(h.BackgroundColor.has_value());
        if (m.Signature == "FWS") EXPECT_EQ(h.FileLength, std::filesystem::file_size(m.File()));
    }
    EXPECT_EQ(signatures, (std::set<std::string>{"FWS", "CWS", "ZWS"}));
}
