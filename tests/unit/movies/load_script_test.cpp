// Loading files by scripts: movies into levels and clips, variables, LoadVars and
// MovieClipLoader, read from a folder the test writes; and what the loader refuses.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "graphics/Bitmap.h"
#include "graphics/Png.h"
#include "movies/MovieBitmaps.h"
#include "movies/MovieLoader.h"
#include "tests/unit/TempDir.h"
#include "tests/unit/movies/ScriptFixtures.h"

namespace {

namespace fs = std::filesystem;
using namespace kv::test::swf;
using namespace kv::test::script;
using kv::movies::MovieLoader;

void WriteFile(const fs::path& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

void WriteFile(const fs::path& file, const Bytes& bytes) {
    WriteFile(file, std::string(bytes.begin(), bytes.end()));
}

// A one-frame movie whose frame runs `a`.
Bytes OneFrameMovie(const Asm& a, uint8_t version = 8) {
    return Movie({DoAction(a), ShowFrame(), EndTag()}, {.Version = version, .DeclaredFrames = 1});
}

// A player over a movie of these tags that loads from a fresh folder.
struct LoadPlayer {
    kv::test::TempDir Dir;
    TextLines Traces, Reports;
    std::unique_ptr<kv::movies::MoviePlayer> Player;

    void Start(const std::vector<Bytes>& tags, uint8_t version = 8) {
        Player = std::make_unique<kv::movies::MoviePlayer>(
            ScriptMovie(tags, version),
            kv::movies::MoviePlayer::ScriptOutput{[this](const std::string& s) { Traces.push_back(s); },
                                                  [this](const std::string& s) { Reports.push_back(s); },
                                                  std::nullopt, Dir.path() / "main.swf"});
    }
    void Advance(int n) {
        for (int i = 0; i < n; ++i) Player->Advance();
    }
};


// getURL2: loadMovie / loadVariables with the url and target pushed.
Asm& GetUrl2(Asm& a, const std::string& url, const std::string& target, uint8_t flags) {
    return a.Push({url, target}).Op(kGetUrl2, {flags});
}

// object.name = function (params) { body }
Asm& SetMethod(Asm& a, const std::string& object, const std::string& name, const std::vector<std::string>& params,
               const Asm& body) {
    a.Get(object).Push({name});
    return a.Function("", params, body).Op(kSetMember);
}

// ---- what the loader reads ----------------------------------------------------------------

TEST(MovieLoaderFiles, ReadsOnlyRegularFilesInsideItsFolder) {
    kv::test::TempDir dir;
    fs::create_directories(dir.path() / "show" / "sub");
    WriteFile(dir.path() / "show" / "a b.txt", std::string("x=1"));
    WriteFile(dir.path() / "show" / "sub" / "c.txt", std::string("y=2"));
    WriteFile(dir.path() / "outside.txt", std::string("secret"));
    std::error_code ec;
    fs::create_symlink(dir.path() / "outside.txt", dir.path() / "show" / "link.txt", ec);
    const bool haveLink = !ec;

    const MovieLoader loader(dir.path() / "show");
    struct Case {
        std::string Url;
        const char* Content;  // null: refused
    };
    const std::string inside = (dir.path() / "show" / "sub" / "c.txt").generic_string();
    const std::vector<Case> cases = {
        {"a%20b.txt", "x=1"},
        {"a b.txt?v=2#top", "x=1"},
        {"sub/c.txt", "y=2"},
        {"sub/../a b.txt", "x=1"},
        {"file://" + inside, "y=2"},
        {"../outside.txt", nullptr},
        {"sub/../../outside.txt", nullptr},
        {(dir.path() / "outside.txt").generic_string(), nullptr},
        {"file://" + (dir.path() / "outside.txt").generic_string(), nullptr},
        {"http://example.invalid/a.txt", nullptr},
        {"https://example.invalid/a.txt", nullptr},
        {"ftp://example.invalid/a.txt", nullptr},
        {"sub", nullptr},
        {"missing.txt", nullptr},
        {"", nullptr},
        {"a%00b.txt", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Url);
        const MovieLoader::Result r = loader.Read(c.Url);
        EXPECT_EQ(r.Ok, c.Content != nullptr);
        if (c.Content) {
            EXPECT_EQ(std::string(r.Bytes.begin(), r.Bytes.end()), c.Content);
        } else {
            EXPECT_FALSE(r.Error.empty());
        }
    }
    if (haveLink) {
        EXPECT_FALSE(loader.Read("link.txt").Ok) << "a link out of the folder is not followed";
    }

    EXPECT_FALSE(MovieLoader().Read("a b.txt").Ok) << "no folder: nothing loads";

    // A file past the cap (sparse, so cheap to make) is not read.
    const fs::path big = dir.path() / "show" / "big.bin";
    WriteFile(big, std::string());
    fs::resize_file(big, MovieLoader::kMaxFileBytes + 1);
    EXPECT_FALSE(loader.Read("big.bin").Ok);
}

// ---- variables ----------------------------------------------------------------------------

TEST(LoadScript, LoadVariablesSetsTheClipsVariablesOnALaterFrame) {
    LoadPlayer p;
    WriteFile(p.Dir.path() / "vars.txt", std::string("\xEF\xBB\xBFgreeting=Hurray&two=two%20words+here&=skipped"));
    Asm a;
    GetUrl2(a, "vars.txt", "mc", 0xC0);
    TraceMem(a, "mc", "greeting");
    Asm body;
    body.Trace("data");
    SetMethod(a, "mc", "onData", {}, body);
    Asm check;
    TraceMem(check, "mc", "greeting");
    TraceMem(check, "mc", "two");
    std::vector<Bytes> tags = WithClip(a);
    tags.pop_back();
    for (const Bytes& t : {ShowFrame(), DoAction(check), ShowFrame(), EndTag()}) tags.push_back(t);
    p.Start(tags);
    EXPECT_EQ(p.Traces, Lines({"undefined"})) << "nothing arrives in the frame that asks";
    p.Advance(2);
    EXPECT_EQ(p.Traces, Lines({"undefined", "data", "Hurray", "two words here"}));
}

TEST(LoadScript, LoadVarsCallsOnLoadWithTheOutcome) {
    LoadPlayer p;
    WriteFile(p.Dir.path() / "data.txt", std::string("name=kestrel&n=3"));
    Asm a;
    int n = 0;
    for (const char* url : {"data.txt", "missing.txt", "http://example.invalid/data.txt", "../data.txt"}) {
        const std::string v = "lv" + std::to_string(n++);
        NewObj(a, v, "LoadVars");
        Asm body;
        body.Push({std::string(url) + " "}).Get("ok").Op(kAdd2).Push({" "}).Op(kAdd2).Get("this").Push({"name"});
        body.Op(kGetMember).Op(kAdd2).Op(kTrace);
        SetMethod(a, v, "onLoad", {"ok"}, body);
        CallMeth(a, v, "load", {url}).Op(kTrace);
    }
    p.Start({DoAction(a), ShowFrame(), EndTag()});
    EXPECT_EQ(p.Traces, Lines({"true", "true", "true", "true"})) << "each request is taken";
    p.Advance(2);
    EXPECT_EQ(p.Traces, Lines({"true", "true", "true", "true", "data.txt true kestrel", "missing.txt false undefined",
                               "http://example.invalid/data.txt false undefined", "../data.txt false undefined"}));
}

// ---- movies -------------------------------------------------------------------------------

TEST(LoadScript, LoadMovieNumPlaysTheMovieInALevelAndUnloadRemovesIt) {
    LoadPlayer p;
    Asm child;
    child.Trace("child");
    child.Get("this").Op(kTrace);
    child.Set("inChild", 1);
    WriteFile(p.Dir.path() / "child.swf", OneFrameMovie(child, 6));
    Asm a;
    a.Push({"child.swf", "_level1"}).Op(kGetUrl2, {0x00});
    a.Get("_level1").Op(kTrace);
    Asm check;
    check.Get("_level1").Op(kTrace);
    check.Get("_level1.inChild").Op(kTrace);
    check.Get("inChild").Op(kTrace);
    a.Push({"", "_level1"}).Op(kGetUrl2, {0x00});  // asked after: the load is replaced by the unload
    Asm reload;
    reload.Push({"child.swf", "_level1"}).Op(kGetUrl2, {0x00});
    Asm unload;
    unload.Push({"", "_level1"}).Op(kGetUrl2, {0x00});
    unload.Get("_level1").Op(kTrace);
    p.Start({DoAction(a), ShowFrame(), ShowFrame(), DoAction(reload), ShowFrame(), ShowFrame(), DoAction(check),
             DoAction(unload), ShowFrame(), DoAction(check), ShowFrame(), EndTag()});
    p.Advance(5);
    EXPECT_EQ(p.Traces, Lines({"undefined", "child", "_level1", "_level1", "1", "undefined", "_level1", "undefined",
                               "undefined", "undefined"}));
    EXPECT_EQ(p.Player->Levels().size(), 0u);
}

TEST(LoadScript, AMovieLoadedIntoLevelZeroGivesTheStageItsSize) {
    LoadPlayer p;
    Asm child;
    child.Get("Stage.width").Op(kTrace);
    child.Get("Stage.height").Op(kTrace);
    WriteFile(p.Dir.path() / "child.swf",
              Movie({DoAction(child), ShowFrame(), EndTag()}, {.Version = 8, .Width = 6000, .Height = 4000}));
    Asm a;
    a.Get("Stage.width").Op(kTrace);
    a.Push({"child.swf", "_level0"}).Op(kGetUrl2, {0x00});
    p.Start({DoAction(a), ShowFrame(), ShowFrame(), EndTag()});
    p.Advance(3);
    EXPECT_EQ(p.Traces, Lines({"550", "300", "200"}));
}

TEST(LoadScript, LoadMovieIntoAClipKeepsItsPlaceAndDropsItsVariables) {
    LoadPlayer p;
    // The loaded movie places its own character 1 (a clip named "inner"), which must not
    // be confused with the loading movie's character 1.
    std::vector<Bytes> childTags;
    {
        Bytes body = BitWriter().U16(1).U16(1).Data();
        for (const Bytes& t : {ShowFrame(), EndTag()}) body.insert(body.end(), t.begin(), t.end());
        Asm a;
        a.Trace("child");
        childTags = {Tag(kDefineSprite, body), Place({.Depth = 5, .Id = 1, .Name = "inner"}), DoAction(a), ShowFrame(),
                     EndTag()};
    }
    WriteFile(p.Dir.path() / "child.swf", Movie(childTags, {.Version = 8, .DeclaredFrames = 1}));
    Asm a;
    SetMem(a, "mc", "_x", 40);
    SetMem(a, "mc", "note", "old");
    CallMeth(a, "mc", "loadMovie", {"child.swf"}).Op(kPop);
    Asm check;
    for (const char* m : {"_name", "_x", "note", "inner"}) TraceMem(check, "mc", m);
    check.Get("mc.inner._target").Op(kTrace);
    std::vector<Bytes> tags = WithClip(a);
    tags.pop_back();
    for (const Bytes& t : {ShowFrame(), DoAction(check), ShowFrame(), EndTag()}) tags.push_back(t);
    p.Start(tags);
    p.Advance(2);
    EXPECT_EQ(p.Traces, Lines({"child", "mc", "40", "undefined", "_level0.mc.inner", "/mc/inner"}));
}

TEST(LoadScript, MovieClipLoaderReportsItsEventsInOrder) {
    LoadPlayer p;
    Asm child;
    child.Trace("child frame");
    WriteFile(p.Dir.path() / "child.swf", OneFrameMovie(child));
    WriteFile(p.Dir.path() / "broken.swf", std::string("FWS\x08\x10\x00\x00\x00", 8));
    Asm a;
    NewObj(a, "loader", "MovieClipLoader");
    NewObj(a, "listener");
    for (const char* event : {"onLoadStart", "onLoadProgress", "onLoadComplete", "onLoadInit", "onLoadError"}) {
        Asm body;
        body.Push({std::string(event) + " "}).Get("target").Op(kAdd2).Push({" "}).Op(kAdd2).Get("detail");
        body.Op(kAdd2).Op(kTrace);
        SetMethod(a, "listener", event, {"target", "detail"}, body);
    }
    a.Push({"listener"}).Op(kGetVariable).Push({1, "loader"}).Op(kGetVariable).Push({"addListener"});
    a.Op(kCallMethod).Op(kPop);
    for (const char* url : {"child.swf", "missing.swf", "broken.swf", "http://example.invalid/c.swf"}) {
        const std::string name = std::string("c") + std::to_string(std::string(url).size());
        CallMeth(a, "_root", "createEmptyMovieClip", {name, static_cast<int>(std::string(url).size())}).Op(kPop);
        a.Get(name).Push({url, 2, "loader"}).Op(kGetVariable).Push({"loadClip"}).Op(kCallMethod).Op(kTrace);
    }
    p.Start({DoAction(a), ShowFrame(), EndTag()});
    p.Advance(3);
    EXPECT_EQ(p.Traces, TextLines({"true", "true", "true", "true",
                               "onLoadStart _level0.c9 undefined",
                               "onLoadProgress _level0.c9 " + std::to_string(OneFrameMovie(child).size()),
                               "onLoadComplete _level0.c9 0",
                               "child frame",
                               "onLoadInit _level0.c9 undefined",
                               "onLoadError _level0.c11 URLNotFound",
                               "onLoadError _level0.c10 URLNotFound",
                               "onLoadError _level0.c28 URLNotFound"}));
}

TEST(LoadScript, LoadedTextFollowsTheCodepageSetting) {
    // A file that is valid UTF-8 reads as UTF-8. One that is not reads sequence by sequence
    // without System.useCodepage; with it, in the code page the text shows: Shift-JIS when
    // it reads throughout as Shift-JIS with double-byte characters, Latin-1 otherwise.
    struct Case {
        bool Codepage;
        std::string File, Want;
    };
    const std::vector<Case> cases = {
        {false, "v=\xC3\x84", "\xC3\x84"},
        {true, "v=\xC3\x84", "\xC3\x84"},
        {false, "v=\xC3\x84\xC4", "\xC3\x84\xC3\x84"},
        {true, "v=\xC3\x84\xC4", "\xC3\x83\xC2\x84\xC3\x84"},
        {true, "\xEF\xBB\xBFv=\xC3\x84\xC4", "\xC3\x84\xC3\x84"},  // a byte order mark says UTF-8
        {true, "v=\x95\xD0\x89\xBC\x96\xBC", "\xE7\x89\x87\xE4\xBB\xAE\xE5\x90\x8D"},
        {true, "v=\x82\xA0\xB1", "\xE3\x81\x82\xEF\xBD\xB1"},    // with a half-width katakana
        {true, "v=\xC4\xD6\xDC \xDF", "\xC3\x84\xC3\x96\xC3\x9C \xC3\x9F"},  // katakana bytes alone: Latin-1
        {true, "v=\xE9t\xE9", "\xC3\xA9t\xC3\xA9"},                // a lead byte at the end: Latin-1
        {true, "v=\x85\x40", "\xC2\x85@"},                           // a pair with no character: Latin-1
        {false, "v=\x95\xD0", "\xC2\x95\xC3\x90"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.File);
        LoadPlayer p;
        WriteFile(p.Dir.path() / "v.txt", c.File);
        Asm a;
        SetMem(a, "System", "useCodepage", c.Codepage);
        GetUrl2(a, "v.txt", "_level0", 0xC0);
        Asm check;
        check.Get("v").Op(kTrace);
        p.Start({DoAction(a), ShowFrame(), ShowFrame(), DoAction(check), ShowFrame(), EndTag()});
        p.Advance(2);
        EXPECT_EQ(p.Traces, TextLines({c.Want}));
    }
}

TEST(LoadScript, AnExportNameGivenAgainNamesTheLaterCharacter) {
    // Export names match whatever their case.
    auto exportTag = [](uint16_t id, const std::string& name) {
        return Tag(56, BitWriter().U16(1).U16(id).String(name).Data());
    };
    Asm a;
    CallMeth(a, "_root", "attachMovie", {"x", "a", 1}).Op(kPop);
    TraceMem(a, "a", "_totalframes");
    ScriptPlayer p({Sprite(2, 3, {ShowFrame(), ShowFrame(), ShowFrame(), EndTag()}), exportTag(2, "x"),
                    Sprite(3, 2, {ShowFrame(), ShowFrame(), EndTag()}), exportTag(3, "X"), DoAction(a), ShowFrame(),
                    EndTag()},
                   8);
    EXPECT_EQ(p.Traces, Lines({"2"}));
}

TEST(LoadScript, LoadVariablesFillsATextFieldThePathNames) {
    LoadPlayer p;
    WriteFile(p.Dir.path() / "v.txt", std::string("variableA=hello"));
    Asm a;
    CallMeth(a, "_root", "createTextField", {"field", 3, 0, 0, 100, 20}).Op(kPop);
    GetUrl2(a, "v.txt", "_level0.field", 0xC0);
    Asm check;
    TraceMem(check, "field", "variableA");
    check.Get("variableA").Op(kTrace);
    p.Start({DoAction(a), ShowFrame(), ShowFrame(), DoAction(check), ShowFrame(), EndTag()});
    p.Advance(2);
    EXPECT_EQ(p.Traces, Lines({"hello", "undefined"}));
}

TEST(LoadScript, ALoadedMovieRunsByItsOwnVersion) {
    // Names ignore case before version 7 and _global is there from 6: a version 5 movie
    // loaded by a version 8 one sees OBJECT and no _global, and the loading movie's
    // lookups stay exact afterwards.
    LoadPlayer p;
    Asm child;
    child.Get("OBJECT").Op(kTypeOf).Op(kTrace);
    child.Get("_global").Op(kTypeOf).Op(kTrace);
    child.Get("this").Op(kTrace);
    WriteFile(p.Dir.path() / "child.swf", OneFrameMovie(child, 5));
    Asm a;
    GetUrl2(a, "child.swf", "_level1", 0x00);
    Asm check;
    check.Get("OBJECT").Op(kTypeOf).Op(kTrace);
    check.Get("Object").Op(kTypeOf).Op(kTrace);
    CallMeth(check, "_level1", "getSWFVersion").Op(kTrace);
    p.Start({DoAction(a), ShowFrame(), ShowFrame(), DoAction(check), ShowFrame(), EndTag()}, 8);
    p.Advance(2);
    EXPECT_EQ(p.Traces, Lines({"function", "undefined", "_level1", "undefined", "function", "5"}));
}

TEST(LoadScript, AMoviesQueryVariablesAndByteCountsComeWithIt) {
    LoadPlayer p;
    Asm child;
    child.Get("a").Op(kTrace);
    child.Get("b").Op(kTrace);
    CallMeth(child, "this", "getBytesTotal").Op(kTrace);
    CallMeth(child, "this", "getBytesLoaded").Op(kTrace);
    child.Get("_url").Op(kTrace);
    // Compressed: the counts are those of the movie unpacked, header and all.
    const Bytes file = Movie({DoAction(child), ShowFrame(), EndTag()}, {.Packing = 'C', .Version = 8});
    const Bytes unpacked = Movie({DoAction(child), ShowFrame(), EndTag()}, {.Version = 8});
    ASSERT_NE(file.size(), unpacked.size());
    fs::create_directories(p.Dir.path() / "sub");
    WriteFile(p.Dir.path() / "sub" / "child.swf", file);
    Asm a;
    // A sprite counts the tags of its timeline: ShowFrame and End, two bytes each.
    CallMeth(a, "mc", "getBytesTotal").Op(kTrace);
    CallMeth(a, "mc", "loadMovie", {"sub/child.swf?a=1&b=two%20words"}).Op(kPop);
    // A loader's progress counts the file as read.
    Asm progress;
    NewObj(progress, "loader", "MovieClipLoader");
    progress.Push({"p"});
    CallMeth(progress, "loader", "getProgress", {"mc"}).Op(kSetVariable);
    TraceMem(progress, "p", "bytesTotal");
    std::vector<Bytes> tags = WithClip(a);
    tags.pop_back();
    for (const Bytes& t : {ShowFrame(), DoAction(progress), ShowFrame(), EndTag()}) tags.push_back(t);
    p.Start(tags);
    p.Advance(2);
    EXPECT_EQ(p.Traces, TextLines({"4", "1", "two words", std::to_string(unpacked.size()),
                                   std::to_string(unpacked.size()), "file:///sub/child.swf?a=1&b=two%20words",
                                   std::to_string(file.size())}));
}

TEST(LoadScript, PicturesLoadAsAClipShowingTheBitmap) {
    // Each picture, loaded into a clip, is placed in it as a bitmap of its size.
    kv::Bitmap pixels(3, 2);
    const std::vector<uint8_t> png = kv::EncodePng(pixels);
    // The headers that give the size: a GIF's screen descriptor, a JPEG's frame segment.
    const std::string gif("GIF89a\x03\x00\x02\x00\x00\x00\x00", 13);
    const std::string jpeg("\xFF\xD8\xFF\xE0\x00\x04\x00\x00\xFF\xC0\x00\x0B\x08\x00\x02\x00\x03\x01\x01\x11\x00", 21);
    struct Case {
        std::string Name, Bytes;
    };
    const std::vector<Case> cases = {{"a.png", std::string(png.begin(), png.end())}, {"a.gif", gif}, {"a.jpg", jpeg}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        LoadPlayer p;
        WriteFile(p.Dir.path() / c.Name, c.Bytes);
        Asm a;
        CallMeth(a, "mc", "loadMovie", {c.Name}).Op(kPop);
        Asm check;
        CallMeth(check, "mc", "getBytesTotal").Op(kTrace);
        std::vector<Bytes> tags = WithClip(a);
        tags.pop_back();
        for (const Bytes& t : {ShowFrame(), DoAction(check), ShowFrame(), EndTag()}) tags.push_back(t);
        p.Start(tags);
        p.Advance(2);
        EXPECT_EQ(p.Traces, TextLines({std::to_string(c.Bytes.size())}));
        const kv::movies::TimelineState* mc = p.Player->FindTimeline("mc");
        ASSERT_NE(mc, nullptr);
        ASSERT_EQ(mc->Objects.size(), 1u);
        const auto& placed = mc->Objects.begin()->second;
        ASSERT_TRUE(placed.Body);
        const auto* bitmap = std::get_if<kv::movies::BitmapData>(&placed.Body->Body);
        ASSERT_NE(bitmap, nullptr);
        EXPECT_EQ(bitmap->Width, 3);
        EXPECT_EQ(bitmap->Height, 2);
        if (c.Name == "a.png") {
            const kv::Bitmap shown = kv::movies::DecodeBitmap(*bitmap);
            EXPECT_EQ(shown.Width(), 3);
            EXPECT_EQ(shown.Height(), 2);
        }
    }
}

TEST(LoadScript, ARefusedLoadIsReportedOnceAndFailsAtOnce) {
    LoadPlayer p;
    WriteFile(p.Dir.path() / "..secret", std::string("x=1"));
    Asm a;
    for (int i = 0; i < 3; ++i) GetUrl2(a, "http://example.invalid/v.txt", "_level0", 0xC0);
    GetUrl2(a, "../outside.txt", "_level0", 0xC0);
    GetUrl2(a, "missing.txt", "_level0", 0xC0);
    GetUrl2(a, "..secret", "_level0", 0xC0);  // a name that starts with dots stays inside
    Asm check;
    check.Get("x").Op(kTrace);
    p.Start({DoAction(a), ShowFrame(), ShowFrame(), DoAction(check), ShowFrame(), EndTag()});
    p.Advance(2);
    EXPECT_EQ(p.Traces, Lines({"1"}));
    ASSERT_EQ(p.Reports.size(), 3u) << ::testing::PrintToString(p.Reports);
    EXPECT_NE(p.Reports[0].find("http://example.invalid/v.txt"), std::string::npos);
    EXPECT_NE(p.Reports[1].find("../outside.txt"), std::string::npos);
    EXPECT_NE(p.Reports[2].find("missing.txt"), std::string::npos);
}

}  // namespace
