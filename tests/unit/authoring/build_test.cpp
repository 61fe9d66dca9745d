// Building a show through the core: the same bytes as kvpack build, progress in order,
// cancellation and failures leave nothing.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "ShowFixture.h"
#include "authoring/Build.h"
#include "common/Files.h"
#include "package/SaverPackage.h"
#include "tools/kvpack/Commands.h"

namespace kv::authoring {
namespace {

using kv::test::ShowFixture;

std::string S(const std::filesystem::path& p) { return PathToUtf8(p); }

BuildTargets SaverOnly(const ShowFixture& f) {
    BuildTargets targets;
    targets.Program = f.Program();
    targets.Out = f.Out("S.scr");
    return targets;
}

TEST(BuildShow, WritesWhatKvpackBuildWrites) {
    ShowFixture f;
    BuildTargets targets{f.Program(), f.Out("Core.scr"), f.Out("Install-Core.exe"), f.Deployer()};
    const BuildResult made = BuildShow(f.PictureShow(), targets);

    ASSERT_EQ(kvpack::BuildCommand({"--out", S(f.Out("Cli.scr")), "--program", S(f.Program()), "--pictures",
                                    S(f.In("a.jpg")), S(f.In("b.jpg")), S(f.In("c.png")), "--music",
                                    S(f.In("song.mp3")), "--frame", S(f.In("tile.bmp")), "--use-frame", "--interval",
                                    "5", "--quit", "key", "--design", "160x120", "--effects", "1-2,30",
                                    "--installer", S(f.Out("Install-Cli.exe")), "--deployer", S(f.Deployer()),
                                    "--quiet"}),
              0);
    const Bytes saver = ReadFileBytes(f.Out("Core.scr"));
    EXPECT_EQ(saver, ReadFileBytes(f.Out("Cli.scr")));
    // An installer does not hold its own name, so the two installers are equal too.
    EXPECT_EQ(ReadFileBytes(f.Out("Install-Core.exe")), ReadFileBytes(f.Out("Install-Cli.exe")));

    EXPECT_EQ(made.Saver.Bytes, saver.size());
    EXPECT_EQ(made.Saver.Pictures, 3);
    EXPECT_EQ(made.Saver.MusicTracks, 1);
    EXPECT_TRUE(made.Saver.FrameTile);
    ASSERT_TRUE(made.Installer);
    EXPECT_EQ(made.Installer->PayloadBytes, saver.size());
    EXPECT_EQ(made.Installer->Bytes, 1100 + saver.size() + 4);
    EXPECT_EQ(made.Installer->InstallsAs, "Core.scr");
    // The program comes first, the package's trailer last.
    EXPECT_EQ(std::string(saver.begin(), saver.begin() + 2), "MZ");
    EXPECT_TRUE(ReadTrailer(f.Out("Core.scr")).MagicMatches());
}

TEST(BuildShow, ReportsEveryPictureInOrder) {
    ShowFixture f;
    std::vector<BuildProgress> seen;
    BuildCallbacks callbacks;
    callbacks.Progress = [&](const BuildProgress& p) { seen.push_back(p); };
    const BuildResult made = BuildShow(f.PictureShow(), SaverOnly(f), callbacks);

    ASSERT_EQ(seen.size(), 4u);
    const char* names[] = {"", "a.jpg", "b.jpg", "c.png"};
    for (size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].PicturesDone, static_cast<int>(i));
        EXPECT_EQ(seen[i].PictureTotal, 3);
        EXPECT_EQ(seen[i].Item, names[i]);
        if (i > 0) {
            EXPECT_GT(seen[i].BytesWritten, seen[i - 1].BytesWritten);
        }
    }
    EXPECT_EQ(seen[0].BytesWritten, 0u);
    EXPECT_LT(seen.back().BytesWritten, made.Saver.Bytes);  // the frame tile and the end follow
}

// A build cancelled at any of these points leaves neither file, nor a temporary one.
TEST(BuildShow, CancelledLeavesNothing) {
    enum class At { FirstPicture, SaverWritten };
    for (At at : {At::FirstPicture, At::SaverWritten}) {
        SCOPED_TRACE(at == At::FirstPicture ? "after the first picture" : "after the screensaver file");
        ShowFixture f;
        std::atomic<bool> cancel{false};
        int lastDone = -1;
        BuildCallbacks callbacks;
        callbacks.Cancelled = [&] { return cancel.load(); };
        callbacks.Progress = [&](const BuildProgress& p) {
            lastDone = p.PicturesDone;
            if (at == At::FirstPicture && p.PicturesDone == 1) cancel = true;
        };
        callbacks.SaverWritten = [&](const SaverSummary&) { cancel = true; };
        BuildTargets targets{f.Program(), f.Out("S.scr"), f.Out("Install-S.exe"), f.Deployer()};
        EXPECT_THROW(BuildShow(f.PictureShow(), targets, callbacks), BuildCancelled);
        EXPECT_EQ(lastDone, at == At::FirstPicture ? 1 : 3);
        EXPECT_TRUE(ShowFixture::Listing(f.OutFolder()).empty());
    }
}

// Failures after the long part has begun leave nothing either, and name the file.
TEST(BuildShow, FailuresLeaveNothing) {
    struct Case {
        const char* Name;
        void (*Break)(const ShowFixture&, Project&, BuildTargets&);
        const char* Culprit;
    } cases[] = {
        {"a picture that does not decode",
         [](const ShowFixture& f, Project& p, BuildTargets&) {
             WriteFileBytes(f.In("bad.jpg"), Bytes{0xFF, 0xD8, 0xFF, 0xE0, 1, 2, 3});
             p.Pictures.push_back(f.In("bad.jpg"));
         },
         "bad.jpg"},
        {"an installer program that is no Windows program",
         [](const ShowFixture& f, Project&, BuildTargets& t) { t.Deployer = f.Program(); },
         "showcase.scr: not a Windows program"},
        {"an installer into a missing folder",
         [](const ShowFixture& f, Project&, BuildTargets& t) { t.Installer = f.Out("none/Install-S.exe"); },
         "Cannot create file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        ShowFixture f;
        Project project = f.PictureShow();
        BuildTargets targets{f.Program(), f.Out("S.scr"), f.Out("Install-S.exe"), f.Deployer()};
        c.Break(f, project, targets);
        try {
            BuildShow(project, targets);
            ADD_FAILURE() << "built";
        } catch (const Error& e) {
            EXPECT_NE(std::string(e.what()).find(c.Culprit), std::string::npos) << e.what();
        }
        EXPECT_TRUE(ShowFixture::Listing(f.OutFolder()).empty());
    }
}

}  // namespace
}  // namespace kv::authoring
