#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TempDir.h"
#include "common/Error.h"
#include "package/PackageFixture.h"
#include "showcase/core/ShowPackage.h"

namespace {

using Action = kv::MusicPlaylist::Action;
using kv::RecordTag;
using kv::test::PackageBuilder;

constexpr int64_t kLength = 180000;

// A show of three declared tracks; `brokenAfter` tracks are extracted before a record
// whose tag (7) ends the walk with an error, or all three when it is -1.
PackageBuilder MusicShow(int brokenAfter) {
    kv::ShowSettings s = kv::test::PictureShow();
    s.MusicCount = 3;
    PackageBuilder b;
    b.Settings(s);
    for (uint8_t i = 0; i < 3; ++i) {
        if (i == brokenAfter) b.Raw(7, 0, {});
        b.Media(RecordTag::Music, i, ".wav", kv::test::Text("RIFF" + std::to_string(i)));
    }
    b.End();
    return b;
}

}  // namespace

// The tracks extracted before the walk failed form the playlist, with the first one
// counted as started when the walk started it; a walk that ends well gives every track.
TEST(ShowPackage, PlaylistHoldsTheTracksExtractedAlsoWhenTheWalkFails) {
    struct Case {
        const char* name;
        int brokenAfter;
        size_t tracks;
    };
    const Case cases[] = {{"fails after two tracks", 2, 2}, {"fails after one track", 1, 1}, {"whole walk", -1, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kv::test::TempDir dir;
        const auto file = MusicShow(c.brokenAfter).Write(dir.path() / "show.scr");
        kv::PackageState state;
        std::optional<kv::MusicPlaylist> music;
        std::vector<std::filesystem::path> started;
        kv::PackageActions actions;
        actions.StartMusic0 = [&](const std::filesystem::path& track) { started.push_back(track); };
        int64_t clock = 5000;
        auto read = [&] { return kv::ReadShowPackage(file, dir.path(), actions, [&] { return clock; }, state, music); };
        if (c.brokenAfter >= 0) {
            try {
                read();
                ADD_FAILURE() << "the walk did not fail";
            } catch (const kv::Error& e) {
                EXPECT_STREQ(e.what(), kv::kInvalidTagMessage);
            }
        } else {
            EXPECT_TRUE(read());
        }
        ASSERT_EQ(started, std::vector<std::filesystem::path>{dir.path() / "kvclip0.wav"});
        ASSERT_TRUE(music.has_value());
        ASSERT_EQ(music->Tracks().size(), c.tracks);

        // Track 0 started at 5000. A play that ends 100 ms later ended at once; each one
        // that ends at once moves on, until a whole round of them stops the playlist.
        std::vector<size_t> played;
        for (int64_t now = 5100;; now += 100) {
            const Action a = music->OnNotify(true, 0, kLength, now);
            if (a.Kind != Action::Play) break;
            played.push_back(a.Track);
        }
        std::vector<size_t> wanted;
        for (size_t t = 1; t < c.tracks; ++t) wanted.push_back(t);
        EXPECT_EQ(played, wanted);
        EXPECT_TRUE(music->GaveUp());
    }
}

// Tracks that really play go round the extracted ones only: a failed walk's declared
// count above them never names a track that was not extracted.
TEST(ShowPackage, FailedWalkPlaylistWrapsOverTheExtractedTracks) {
    kv::test::TempDir dir;
    const auto file = MusicShow(2).Write(dir.path() / "show.scr");
    kv::PackageState state;
    std::optional<kv::MusicPlaylist> music;
    kv::PackageActions actions;
    actions.StartMusic0 = [](const std::filesystem::path&) {};
    EXPECT_THROW(kv::ReadShowPackage(file, dir.path(), actions, [] { return int64_t{0}; }, state, music), kv::Error);
    ASSERT_TRUE(music.has_value());
    std::vector<size_t> played;
    for (int i = 1; i <= 5; ++i) {
        const Action a = music->OnNotify(true, kLength, kLength, i * kLength);
        ASSERT_EQ(a.Kind, Action::Play);
        EXPECT_FALSE(a.FileMissing);
        played.push_back(a.Track);
    }
    EXPECT_EQ(played, (std::vector<size_t>{1, 0, 1, 0, 1}));
}

TEST(ShowPackage, NoPackageGivesNoPlaylist) {
    kv::test::TempDir dir;
    const auto file = dir.path() / "bare.scr";
    kv::WriteFileBytes(file, kv::test::Text("MZ-program-bytes-and-nothing-else"));
    kv::PackageState state;
    std::optional<kv::MusicPlaylist> music;
    EXPECT_FALSE(kv::ReadShowPackage(file, dir.path(), {}, [] { return int64_t{0}; }, state, music));
    EXPECT_FALSE(music.has_value());
}
