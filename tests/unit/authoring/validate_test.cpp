// A project that cannot make a show is refused with kvpack build's own words, before any
// file is read; kvpack build gives the same line for the same command line.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ShowFixture.h"
#include "authoring/Build.h"
#include "tools/kvpack/Cli.h"
#include "tools/kvpack/Commands.h"

namespace kv::authoring {
namespace {

using kv::test::ShowFixture;

std::vector<std::filesystem::path> Many(const std::filesystem::path& file, size_t n) {
    return std::vector<std::filesystem::path>(n, file);
}

TEST(Validate, RefusesWithKvpacksWords) {
    ShowFixture f;
    // 257 pictures in a folder: they are counted before any is read, so empty files do.
    const auto many = f.In("many");
    std::filesystem::create_directories(many);
    for (int i = 0; i < 257; ++i) WriteFileBytes(many / ("p" + std::to_string(1000 + i) + ".jpg"), Bytes{});
    const std::string a = PathToUtf8(f.In("a.jpg")), swf = PathToUtf8(f.In("m.swf"));

    struct Case {
        std::function<void(Project&)> Change;
        std::vector<std::string> Args;  // kvpack build's options for the same show
        std::string Message;
    } cases[] = {
        {[](Project& p) { p.Pictures.clear(); }, {}, "give either --pictures or --flash"},
        {[&](Project& p) { p.Flash = {f.In("m.swf")}; }, {"--pictures", a, "--flash", swf},
         "give either --pictures or --flash"},
        {[&](Project& p) { p.PlayerMovie = f.In("m.swf"); }, {"--pictures", a, "--player-movie", swf},
         "--player-movie belongs to a Flash show (--flash)"},
        {[](Project& p) { p.UseFrame = true; }, {"--pictures", a, "--use-frame"},
         "--use-frame needs a frame tile (--frame)"},
        {[](Project& p) { p.IntervalSeconds = 86401; }, {"--pictures", a, "--interval", "86401"},
         "--interval: '86401' is not a whole number from 0 to 86400"},
        {[](Project& p) { p.Design = {false, 0, 768}; }, {"--pictures", a, "--design", "0x768"},
         "--design: '0x768' is not a size like 1024x768 (sides 1 to 32768)"},
        {[](Project& p) { p.Effects = {false, {3, 123}}; }, {"--pictures", a, "--effects", "3,123"},
         "--effects: '123' is not a whole number from 0 to 122"},
        {[](Project& p) { p.Effects = {false, {1, 7}}; }, {"--pictures", a, "--effects", "1,7"},
         "--effects: style 7 is never used by the show"},
        {[](Project& p) { p.Effects = {false, {}}; }, {"--pictures", a, "--effects", "47-51"},
         "--effects: a picture show needs at least one transition style"},
        {[&](Project& p) { p.Pictures = Many(f.In("a.jpg"), 257); }, {"--pictures", PathToUtf8(many)},
         "--pictures: 257 pictures, at most 256"},
        {[&](Project& p) { p.Music = Many(f.In("song.mp3"), 257); }, {"--pictures", a, "--music"},
         "--music: 257 tracks, at most 256"},
        {[&](Project& p) {
             p.Kind = ShowKind::Flash;
             p.Pictures.clear();
             p.Flash = Many(f.In("m.swf"), 256);
         },
         {"--flash"}, "--flash: 256 movies, at most 255"},
    };
    // The lists of the count cases, spelled out for the command line.
    cases[10].Args.insert(cases[10].Args.end(), 257, PathToUtf8(f.In("song.mp3")));
    cases[11].Args.insert(cases[11].Args.end(), 256, swf);

    for (auto& c : cases) {
        SCOPED_TRACE(c.Message);
        Project project;
        project.Pictures = {f.In("a.jpg")};
        c.Change(project);
        try {
            Validate(project);
            ADD_FAILURE() << "valid";
        } catch (const ProjectError& e) {
            EXPECT_EQ(e.what(), c.Message);
        }
        // The build refuses it before it writes anything.
        BuildTargets targets;
        targets.Program = f.Program();
        targets.Out = f.Out("S.scr");
        EXPECT_THROW(BuildShow(project, targets), ProjectError);

        std::vector<std::string> argv = {"--out", PathToUtf8(f.Out("S.scr")), "--program", PathToUtf8(f.Program())};
        argv.insert(argv.end(), c.Args.begin(), c.Args.end());
        try {
            kvpack::BuildCommand(argv);
            ADD_FAILURE() << "kvpack built it";
        } catch (const kvpack::UsageError& e) {
            EXPECT_EQ(e.what(), c.Message);
        }
        EXPECT_TRUE(ShowFixture::Listing(f.OutFolder()).empty());
    }
}

TEST(Validate, AcceptsTheLimits) {
    ShowFixture f;
    Project p;
    p.Pictures = Many(f.In("a.jpg"), 256);
    p.Music = Many(f.In("song.mp3"), 256);
    p.IntervalSeconds = 86400;
    p.Design = {false, 32768, 1};
    p.Effects = {false, {0, 118}};
    EXPECT_NO_THROW(Validate(p));
    p = Project{};
    p.Kind = ShowKind::Flash;
    p.Flash = Many(f.In("m.swf"), 255);
    p.PlayerMovie = f.In("p.swf");
    p.Effects = {false, {}};  // a Flash show needs no transition style
    EXPECT_NO_THROW(Validate(p));
}

}  // namespace
// The one reading of "WxH" behind --design, --size, the project file and the studio's box.
TEST(SizeFromText, TakesWholeSidesInRange) {
    using Size = std::optional<std::pair<int, int>>;
    const std::pair<const char*, Size> cases[] = {
        {"1024x768", std::pair{1024, 768}},
        {"800X600", std::pair{800, 600}},
        {" 800 x 600 ", std::pair{800, 600}},
        {"1x32768", std::pair{1, 32768}},
        {"000800x0600", std::pair{800, 600}},
        {"0x768", std::nullopt},
        {"1024x32769", std::nullopt},
        {"99999999999x1", std::nullopt},
        {"-5x5", std::nullopt},
        {"+5x5", std::nullopt},
        {"5x5x5", std::nullopt},
        {"5.0x5", std::nullopt},
        {"1024", std::nullopt},
        {"x768", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [text, size] : cases) EXPECT_EQ(SizeFromText(text), size) << "'" << text << "'";
}

}  // namespace kv::authoring
