#pragma once
// Movies written by other programs (ffmpeg's Motion-JPEG movies, FreeHEP's drawings), with
// the pictures those programs make of the same frames: tests/movies/make-movies.sh writes
// them and movies.txt, which lists them, into the folder KV_MOVIE_FIXTURES names. CTest
// sets it (fixture movie_fixtures); a test run by hand without it skips:
//
//   TEST(Movies, Something) {
//       KV_REQUIRE_MOVIE_FIXTURES();
//       const auto& movie = kv::test::ThirdPartyMovie::Named("testsrc.swf");
//       kv::Bitmap expected = movie.Reference(5);   // the fifth frame, as ffmpeg decodes it
//       ...
//   }
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/Files.h"
#include "graphics/Bitmap.h"
#include "graphics/Png.h"

// Skips the test when KV_MOVIE_FIXTURES is unset (the test program run by hand).
#define KV_REQUIRE_MOVIE_FIXTURES()                                                           \
    if (kv::test::MovieFixturesDir().empty())                                                 \
    GTEST_SKIP() << "KV_MOVIE_FIXTURES is unset: run the test through ctest, or set it to a " \
                    "folder that tests/movies/make-movies.sh wrote"

namespace kv::test {

// The folder of the movies, empty when KV_MOVIE_FIXTURES is unset.
inline std::filesystem::path MovieFixturesDir() {
    const char* dir = std::getenv("KV_MOVIE_FIXTURES");
    return dir && *dir ? PathFromUtf8(dir) : std::filesystem::path();
}

// One line of movies.txt.
struct ThirdPartyMovie {
    std::string Name;        // file name in the folder, e.g. "shapes.swf"
    std::string Signature;   // "FWS", "CWS" or "ZWS"
    int Version = 0;
    int Width = 0;           // stage, pixels
    int Height = 0;
    double Rate = 0;         // frames per second
    int Frames = 0;          // ShowFrame tags (the header may declare another count)
    int References = 0;      // reference pictures, frames 1..References
    std::string ReferencePattern;  // printf pattern of the frame number from 1

    std::filesystem::path File() const { return MovieFixturesDir() / Name; }

    // The writing program's picture of frame `frame` (from 1): ffmpeg's decoding of the
    // movie's JPEG, or FreeHEP's Java2D drawing of the same scene (opaque).
    Bitmap Reference(int frame) const {
        if (frame < 1 || frame > References) throw std::out_of_range(Name + ": no reference for that frame");
        char name[256];
        std::snprintf(name, sizeof name, ReferencePattern.c_str(), frame);
        return DecodePng(ReadFileBytes(MovieFixturesDir() / name));
    }

    // Every movie movies.txt lists. Throws when the folder has none: a set
    // KV_MOVIE_FIXTURES must name a folder make-movies.sh completed.
    static const std::vector<ThirdPartyMovie>& All() {
        static const std::vector<ThirdPartyMovie> all = [] {
            std::ifstream in(MovieFixturesDir() / "movies.txt");
            if (!in) throw std::runtime_error("no movies.txt in KV_MOVIE_FIXTURES " + MovieFixturesDir().string());
            std::vector<ThirdPartyMovie> movies;
            for (std::string line; std::getline(in, line);) {
                std::istringstream fields(line);
                ThirdPartyMovie m;
                if (fields >> m.Name >> m.Signature >> m.Version >> m.Width >> m.Height >> m.Rate >> m.Frames >>
                    m.References >> m.ReferencePattern)
                    movies.push_back(m);
                else
                    throw std::runtime_error("movies.txt: unreadable line: " + line);
            }
            if (movies.empty()) throw std::runtime_error("movies.txt lists no movie");
            return movies;
        }();
        return all;
    }

    static const ThirdPartyMovie& Named(const std::string& name) {
        for (const auto& m : All())
            if (m.Name == name) return m;
        throw std::runtime_error("movies.txt lists no " + name);
    }
};

}  // namespace kv::test
