// Event sounds as the movie stores them, and the Sound object scripts use: the settings
// it keeps for a clip, how it finds its clip, and the sound it attaches.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/unit/movies/ScriptFixtures.h"

namespace {

using namespace kv::test::swf;
using namespace kv::test::script;

constexpr uint16_t kExportAssets = 56;

Bytes DefineSound(uint16_t id, uint8_t flags, uint32_t samples, const Bytes& data) {
    Bytes body = BitWriter().U16(id).U8(flags).U32(samples).Data();
    body.insert(body.end(), data.begin(), data.end());
    return Tag(kDefineSound, body);
}

Bytes Export(uint16_t id, const std::string& name) {
    return Tag(kExportAssets, BitWriter().U16(1).U16(id).String(name).Data());
}

// name = new Sound(clip), the clip a variable holds; new Sound("path") with a string.
Asm& NewSoundOn(Asm& a, const std::string& name, const std::string& clipVariable) {
    return a.Push({name}).Get(clipVariable).Push({1, "Sound"}).Op(kNewObject).Op(kSetVariable);
}
Asm& NewSoundPath(Asm& a, const std::string& name, const std::string& path) {
    return a.Push({name, path, 1, "Sound"}).Op(kNewObject).Op(kSetVariable);
}

// trace(s.getVolume() + " " + s.getPan() + " " + t.ll + " " + t.lr + " " + t.rl + " " + t.rr),
// t = s.getTransform().
Asm& TraceSettings(Asm& a, const std::string& s) {
    a.Push({"t"});
    CallMeth(a, s, "getTransform").Op(kSetVariable);
    CallMeth(a, s, "getVolume").Push({" "}).Op(kAdd2);
    CallMeth(a, s, "getPan").Op(kAdd2);
    for (const char* m : {"ll", "lr", "rl", "rr"}) a.Push({" "}).Op(kAdd2).Get("t").Push({m}).Op(kGetMember).Op(kAdd2);
    return a.Op(kTrace);
}

TEST(SoundData, DefineSoundKeepsItsFormatAndBytes) {
    // MP3, 44 kHz, 16-bit, stereo; 47232 samples.
    const Bytes data = {0x00, 0x00, 0xFF, 0xFB, 0x40};
    const Bytes file = Movie({DefineSound(7, 0x2F, 47232, data), ShowFrame(), EndTag()}, {.DeclaredFrames = 1});
    const kv::movies::Movie m = kv::movies::ReadMovie(file, "sound.swf");
    const kv::movies::SoundData* s = m.FindSound(7);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->Format, 2);
    EXPECT_EQ(s->RateCode, 3);
    EXPECT_TRUE(s->Bits16);
    EXPECT_TRUE(s->Stereo);
    EXPECT_EQ(s->SampleCount, 47232u);
    EXPECT_EQ(s->Data, data);
    EXPECT_DOUBLE_EQ(s->DurationMs(), 1071);
    EXPECT_EQ(m.FindSound(8), nullptr);

    struct Rate {
        uint8_t Flags;
        uint32_t Samples;
        double Ms;
    };
    for (const Rate& r : {Rate{0x00, 5513, 1000}, Rate{0x04, 10000, 907}, Rate{0x08, 22050, 1000}, Rate{0x0C, 0, 0}}) {
        const Bytes f = Movie({DefineSound(1, r.Flags, r.Samples, {}), ShowFrame(), EndTag()}, {.DeclaredFrames = 1});
        const kv::movies::Movie movie = kv::movies::ReadMovie(f, "rate.swf");
        ASSERT_NE(movie.FindSound(1), nullptr);
        EXPECT_DOUBLE_EQ(movie.FindSound(1)->DurationMs(), r.Ms) << int(r.Flags);
    }

    // Cut short: a fault, no sound, and the frame before it still plays.
    const Bytes cut =
        Movie({ShowFrame(), Tag(kDefineSound, {0x01, 0x00, 0x2F}), ShowFrame(), EndTag()}, {.DeclaredFrames = 2});
    const kv::movies::Movie broken = kv::movies::ReadMovie(cut, "cut.swf");
    EXPECT_TRUE(broken.Fault.has_value());
    EXPECT_EQ(broken.FindSound(1), nullptr);
    EXPECT_EQ(broken.FrameCount(), 1u);
}

TEST(SoundScript, VolumePanAndTransformAsAClipKeepsThem) {
    Asm a;
    NewObj(a, "s", "Sound");
    TraceSettings(a, "s");
    struct Step {
        const char* Method;
        PushValue Arg;
    };
    const std::vector<Step> steps = {
        {"setVolume", 50.5},          {"setVolume", std::nan("")}, {"setVolume", 3e9}, {"setVolume", true},
        {"setPan", 50},               {"setPan", -200.2},          {"setPan", 3e9},    {"setPan", std::nan("")},
    };
    for (const Step& s : steps) {
        a.Push({s.Arg, 1}).Get("s").Push({s.Method}).Op(kCallMethod).Op(kPop);
        TraceSettings(a, "s");
    }
    // setTransform: the object's own members, each one given; ToInt32 on each.
    auto setTransform = [&](std::initializer_list<PushValue> members, int count) {
        a.Push(members).Push({count}).Op(kInitObject).Push({1}).Get("s").Push({"setTransform"}).Op(kCallMethod).Op(kPop);
        TraceSettings(a, "s");
    };
    setTransform({"ll", 100, "lr", 0, "rl", 0, "rr", 150}, 4);
    setTransform({"ll", -150, "rr", 20}, 2);
    setTransform({"lr", 3e9}, 1);
    setTransform({}, 0);
    // Inherited members do not count.
    NewObj(a, "o");
    a.Get("o").Push({"__proto__", "ll", 7, "rr", 7, 2}).Op(kInitObject).Op(kSetMember);
    a.Push({"o"}).Op(kGetVariable).Push({1}).Get("s").Push({"setTransform"}).Op(kCallMethod).Op(kPop);
    TraceSettings(a, "s");

    const ScriptRun r = RunScript(a, 8);
    EXPECT_EQ(r.Traces, Lines({
                            "100 0 100 0 0 100",
                            "50 0 100 0 0 100",
                            "-2147483648 0 100 0 0 100",
                            "-2147483648 0 100 0 0 100",
                            "1 0 100 0 0 100",
                            "1 50 50 0 0 100",
                            "1 0 100 0 0 -100",
                            "1 2147483448 100 0 0 -2147483548",
                            "1 2147483448 100 0 0 -2147483548",
                            "1 50 100 0 0 150",
                            "1 -50 -150 0 0 20",
                            "1 -50 -150 -1294967296 0 20",
                            "1 -50 -150 -1294967296 0 20",
                            "1 -50 -150 -1294967296 0 20",
                        }));
}

TEST(SoundScript, ASoundFindsItsClipByPathAtEachCall) {
    Asm a;
    NewSoundOn(a, "s1", "mc");
    NewSoundOn(a, "s2", "mc");
    NewObj(a, "global", "Sound");
    CallMeth(a, "s1", "setVolume", {40}).Op(kPop);
    CallMeth(a, "s2", "getVolume").Op(kTrace);      // 40: one clip, one setting
    CallMeth(a, "global", "getVolume").Op(kTrace);  // 100
    // Renamed, the clip is out of reach; named back, its setting is there again.
    SetMem(a, "mc", "_name", "other");
    CallMeth(a, "s1", "getVolume").Op(kTrace);      // undefined
    CallMeth(a, "s1", "setVolume", {5}).Op(kPop);
    SetMem(a, "other", "_name", "mc");
    CallMeth(a, "s2", "getVolume").Op(kTrace);      // 40
    // A string path is resolved from the calling code's timeline.
    NewSoundPath(a, "p", "mc");
    CallMeth(a, "p", "setVolume", {70}).Op(kPop);
    CallMeth(a, "s1", "getVolume").Op(kTrace);      // 70
    a.SetTarget("mc");
    a.Push({0}).Get("_root").Push({"p"}).Op(kGetMember).Push({"getVolume"}).Op(kCallMethod).Op(kTrace);  // mc.mc: none
    a.SetTarget("");
    // _root's sound is the global one.
    NewSoundOn(a, "r", "_root");
    CallMeth(a, "r", "setVolume", {12}).Op(kPop);
    CallMeth(a, "global", "getVolume").Op(kTrace);  // 12
    // A Sound method on another object does nothing.
    NewObj(a, "plain");
    a.Get("plain").Push({"f"}).Get("s1").Push({"getVolume"}).Op(kGetMember).Op(kSetMember);
    CallMeth(a, "plain", "f").Op(kTrace);  // undefined

    ScriptPlayer p(WithClip(a), 8);
    EXPECT_EQ(p.Traces, Lines({"40", "100", "undefined", "40", "70", "undefined", "12", "undefined"}));
}

TEST(SoundScript, AttachSoundGivesDurationAndAStandingPosition) {
    Asm a;
    NewObj(a, "s", "Sound");
    TraceMem(a, "s", "duration");                 // undefined: nothing attached
    CallMeth(a, "s", "getPosition").Op(kTrace);   // undefined
    CallMeth(a, "s", "attachSound", {"nothing"}).Op(kPop);
    TraceMem(a, "s", "duration");                 // undefined
    CallMeth(a, "s", "attachSound", {"shape"}).Op(kPop);  // exported, but no sound
    TraceMem(a, "s", "duration");                 // undefined
    CallMeth(a, "s", "attachSound", {"TONE"}).Op(kPop);  // export names match whatever their case
    TraceMem(a, "s", "duration");                 // 1071
    CallMeth(a, "s", "getDuration").Op(kTrace);   // 1071
    CallMeth(a, "s", "start", {0, 2}).Op(kPop);
    TraceMem(a, "s", "position");                 // 0: no sound output moves it
    const std::vector<Bytes> tags = {DefineSound(5, 0x2E, 47232, {0, 0}), Export(5, "tone"),
                                     Square(6, Solid({1, 2, 3})), Export(6, "shape"), DoAction(a), ShowFrame(),
                                     EndTag()};
    ScriptPlayer p(tags, 8);
    EXPECT_EQ(p.Traces, Lines({"undefined", "undefined", "undefined", "undefined", "1071", "1071", "0"}));

    // Version 5 has the settings and attachSound, not the duration or the position.
    Asm v5;
    NewObj(v5, "s", "Sound");
    for (const char* m : {"attachSound", "setTransform", "getDuration", "position", "loadSound"})
        v5.Get("s").Push({m}).Op(kGetMember).Op(kTypeOf).Op(kTrace);
    ScriptPlayer old({DoAction(v5), ShowFrame(), EndTag()}, 5);
    EXPECT_EQ(old.Traces, Lines({"function", "function", "undefined", "undefined", "undefined"}));
}

}  // namespace
