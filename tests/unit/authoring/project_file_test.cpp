// Project files: a round trip through a folder that moved, and every kind of bad file
// refused with its name.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "TempDir.h"
#include "authoring/ProjectFile.h"
#include "common/Files.h"

namespace kv::authoring {

// A project in failure messages, member by member.
void PrintTo(const Project& p, std::ostream* out) {
    auto paths = [&](const char* name, const std::vector<std::filesystem::path>& list) {
        *out << name << ":";
        for (const auto& f : list) *out << " " << f;
        *out << "\n";
    };
    *out << "kind " << static_cast<int>(p.Kind) << "\n";
    paths("pictures", p.Pictures);
    paths("flash", p.Flash);
    paths("music", p.Music);
    *out << "player movie " << p.PlayerMovie.value_or("-") << ", frame tile " << p.FrameTile.value_or("-")
         << ", use frame " << p.UseFrame << ", interval " << p.IntervalSeconds << ", quit "
         << static_cast<int>(p.Quit) << ", design " << p.Design.Screen << " " << p.Design.Width << "x"
         << p.Design.Height << ", no resize " << p.NoResize << ", effects " << (p.Effects.All ? "all" : "");
    for (int s : p.Effects.Styles) *out << " " << s;
}

namespace {

namespace fs = std::filesystem;
using kv::test::TempDir;

std::string Text(const fs::path& file) {
    const Bytes b = ReadFileBytes(file);
    return std::string(b.begin(), b.end());
}

void WriteText(const fs::path& file, const std::string& text) {
    WriteFileBytes(file, Bytes(text.begin(), text.end()));
}

// Every member set away from its default, paths inside and outside the project's folder.
Project Everything(const fs::path& folder, const fs::path& elsewhere) {
    Project p;
    p.Kind = ShowKind::Flash;
    p.Flash = {folder / "movies" / "one.swf", folder / "two.swf"};
    p.Pictures = {};
    p.Music = {folder / "music" / "b.mp3", elsewhere / "a.ogg"};
    p.PlayerMovie = folder / "movies" / "player.swf";
    p.FrameTile = elsewhere / "tile.png";
    p.UseFrame = true;
    p.IntervalSeconds = 42;
    p.Quit = QuitMode::Click;
    p.Design = {false, 1280, 720};
    p.Effects = {false, {1, 5, 118}};
    p.NoResize = true;
    return p;
}

TEST(ProjectFile, RoundTripWithTheFolderMoved) {
    TempDir dir;
    const fs::path first = dir.path() / "first", moved = dir.path() / "moved", elsewhere = dir.path() / "shared";
    fs::create_directories(first);
    SaveProject(Everything(first, elsewhere), first / "Holiday.kvshow");
    const std::string saved = Text(first / "Holiday.kvshow");
    EXPECT_NE(saved.find("\"movies/one.swf\""), std::string::npos) << saved;
    EXPECT_NE(saved.find("\"../shared/a.ogg\""), std::string::npos) << saved;
    EXPECT_EQ(saved.find(PathToUtf8(dir.path())), std::string::npos) << "an absolute path: " << saved;

    // The project and the files in its folder move; the shared files stay where they were.
    fs::rename(first, moved);
    EXPECT_EQ(OpenProject(moved / "Holiday.kvshow"), Everything(moved, elsewhere));

    // And the defaults come back as defaults; a path given relative to the current
    // folder is saved relative to the project's.
    Project plain;
    plain.Pictures = {dir.path() / "a.jpg", fs::path("sub") / "b.jpg"};
    const fs::path current = fs::current_path();
    fs::current_path(moved);
    SaveProject(plain, dir.path() / "plain.kvshow");
    fs::current_path(current);
    EXPECT_NE(Text(dir.path() / "plain.kvshow").find("\"moved/sub/b.jpg\""), std::string::npos);
    Project expected = plain;
    expected.Pictures[1] = moved / "sub" / "b.jpg";
    EXPECT_EQ(OpenProject(dir.path() / "plain.kvshow"), expected);
}

TEST(ProjectFile, BadFilesNameTheFileAndTheFault) {
    TempDir dir;
    const fs::path file = dir.path() / "show.kvshow";
    const std::string head = R"({"format": "Kestrelview show", "version": 1)";
    struct Case {
        std::string Text;
        std::string Fault;
    } cases[] = {
        {"{\"format\": ", "not a show project file (parse error at line 1, column 12"},
        {"[1, 2]", "not a show project file (no \"format\""},
        {head + R"(, "interval": 1e99999})", "not a show project file (number overflow"},
        {R"({"format": "Kestrelview show"})", "gives no format version"},
        {R"({"format": "Kestrelview show", "version": 2})", "project format version 2 is not known"},
        {R"({"format": "Kestrelview show", "version": "1"})", "\"version\" must be a whole number"},
        {head + R"(, "interval": "8"})", "\"interval\" must be a whole number"},
        {head + R"(, "interval": 4294967296})", "\"interval\" must be a whole number (this one is too large)"},
        {head + R"(, "pictures": "a.jpg"})", "\"pictures\" must be a list of file names"},
        {head + R"(, "pictures": ["a.jpg", 3]})", "\"pictures\" must be a file name"},
        {head + R"(, "frameTile": ""})", "\"frameTile\" must be a file name"},
        {head + R"(, "useFrame": 1})", "\"useFrame\" must be true or false"},
        {head + R"(, "quit": "sometimes"})", "\"quit\" must be one of"},
        {head + R"(, "show": "slides"})", "\"show\" must be \"pictures\" or \"flash\""},
        {head + R"(, "design": "800by600"})", "\"design\" must be \"screen\" or a size"},
        {head + R"(, "design": "0x768"})", "\"design\" must be \"screen\" or a size like \"1024x768\" (sides 1 to 32768)"},
        {head + R"(, "effects": "some"})", "\"effects\" must be \"all\" or a list"},
        {head + R"(, "effects": [1, "2"]})", "\"effects\" must be a whole number"},
        {head + R"(, "intreval": 8})", "unknown member \"intreval\""},
        {std::string(4u << 20, ' ') + head + "}", "the project file is larger than 4 MiB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text.substr(0, 200));
        WriteText(file, c.Text);
        try {
            OpenProject(file);
            ADD_FAILURE() << "opened";
        } catch (const Error& e) {
            const std::string what = e.what();
            EXPECT_EQ(what.rfind(PathToUtf8(file) + ": ", 0), 0u) << what;
            EXPECT_NE(what.find(c.Fault), std::string::npos) << what;
        }
    }
    try {
        OpenProject(dir.path() / "none.kvshow");
        ADD_FAILURE() << "opened a missing file";
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), (PathToUtf8(dir.path() / "none.kvshow") + ": the project file cannot be read").c_str());
    }
}

TEST(ProjectFile, SavingIsAllOrNothing) {
    TempDir dir;
    Project p;
    p.Pictures = {dir.path() / "a.jpg"};
    SaveProject(p, dir.path() / "show.kvshow");
    const std::string before = Text(dir.path() / "show.kvshow");
    // A save that cannot be made leaves the folder as it was.
    fs::create_directories(dir.path() / "show2.kvshow");  // a folder where the file would go
    EXPECT_THROW(SaveProject(p, dir.path() / "show2.kvshow"), Error);
    EXPECT_EQ(Text(dir.path() / "show.kvshow"), before);
    size_t entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path())) ++entries;
    EXPECT_EQ(entries, 2u);
}

}  // namespace
}  // namespace kv::authoring
