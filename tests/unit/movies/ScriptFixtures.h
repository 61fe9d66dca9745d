#pragma once
// Runs scripts in small test movies and keeps what they trace and what the player
// reports about them.
//
//   Asm a;
//   a.Trace("hi");
//   ScriptRun r = RunScript(a, 6);                 // the first frame of a version 6 movie
//   EXPECT_EQ(r.Traces, Lines({"hi"}));
//
//   ScriptPlayer p({DoAction(a), ShowFrame(), DoAction(b), ShowFrame(), EndTag()}, 8);
//   p.Player->Advance();                           // frame 2 and its script
//   EXPECT_EQ(p.Traces, ...);
#include <memory>
#include <string>
#include <vector>

#include "movies/Movie.h"
#include "movies/MoviePlayer.h"
#include "tests/unit/movies/ActionAssembler.h"
#include "tests/unit/movies/SwfWriter.h"

namespace kv::test::script {

using swf::Asm;
using swf::Bytes;

using TextLines = std::vector<std::string>;
inline TextLines Lines(std::initializer_list<const char*> l) { return TextLines(l.begin(), l.end()); }

// Short forms for the statements tests write most.
// Pushes the arguments (the last first) and their count.
inline Asm& PushArgs(Asm& a, const std::vector<swf::PushValue>& args) {
    for (size_t i = args.size(); i-- > 0;) a.Push({args[i]});
    return a.Push({static_cast<int>(args.size())});
}
// name(args...), its result on the stack.
inline Asm& CallFn(Asm& a, const std::string& name, const std::vector<swf::PushValue>& args = {}) {
    return PushArgs(a, args).Push({name}).Op(swf::kCallFunction);
}
// object.method(args...), its result on the stack: `object` is a variable path.
inline Asm& CallMeth(Asm& a, const std::string& object, const std::string& method,
                     const std::vector<swf::PushValue>& args = {}) {
    return PushArgs(a, args).Get(object).Push({method}).Op(swf::kCallMethod);
}
// trace(path)
inline Asm& TraceVar(Asm& a, const std::string& path) { return a.Get(path).Op(swf::kTrace); }
// object.member = value
inline Asm& SetMem(Asm& a, const std::string& object, const std::string& member, swf::PushValue v) {
    return a.Get(object).Push({member, std::move(v)}).Op(swf::kSetMember);
}
// trace(object.member)
inline Asm& TraceMem(Asm& a, const std::string& object, const std::string& member) {
    return a.Get(object).Push({member}).Op(swf::kGetMember).Op(swf::kTrace);
}
// name = new Ctor()
inline Asm& NewObj(Asm& a, const std::string& name, const std::string& ctor = "Object") {
    return a.Push({name, 0, ctor}).Op(swf::kNewObject).Op(swf::kSetVariable);
}

inline std::shared_ptr<const movies::Movie> ScriptMovie(const std::vector<Bytes>& tags, uint8_t version) {
    uint16_t frames = 0;
    for (const Bytes& t : tags)
        if (t.size() == 2 && t[0] == 0x40 && t[1] == 0x00) ++frames;  // ShowFrame
    const Bytes file = swf::Movie(tags, {.Version = version, .DeclaredFrames = frames ? frames : uint16_t{1}});
    return std::make_shared<const movies::Movie>(movies::ReadMovie(file, "script.swf"));
}

// A player over a movie of these tags, its traces and reports collected.
struct ScriptPlayer {
    TextLines Traces, Reports;
    std::unique_ptr<movies::MoviePlayer> Player;

    ScriptPlayer(const std::vector<Bytes>& tags, uint8_t version) {
        Player = std::make_unique<movies::MoviePlayer>(
            ScriptMovie(tags, version),
            movies::MoviePlayer::ScriptOutput{[this](const std::string& s) { Traces.push_back(s); },
                                              [this](const std::string& s) { Reports.push_back(s); }, std::nullopt, {}});
    }
    void Advance(int n = 1) {
        for (int i = 0; i < n; ++i) Player->Advance();
    }
};

struct ScriptRun {
    TextLines Traces, Reports;
};

// The script as the first frame's actions of a one-frame movie, then `advances` ticks.
inline ScriptRun RunScript(const Asm& a, uint8_t version = 8, int advances = 0) {
    ScriptPlayer p({swf::DoAction(a), swf::ShowFrame(), swf::EndTag()}, version);
    p.Advance(advances);
    return {p.Traces, p.Reports};
}

// A movie clip "mc" (a one-frame sprite, id 1) on depth 1, before the script runs.
inline std::vector<Bytes> WithClip(const Asm& a, const std::string& name = "mc", uint16_t frames = 1) {
    std::vector<Bytes> sprite;
    Bytes body = swf::BitWriter().U16(1).U16(frames).Data();
    for (uint16_t i = 0; i < frames; ++i) {
        const Bytes f = swf::ShowFrame();
        body.insert(body.end(), f.begin(), f.end());
    }
    const Bytes end = swf::EndTag();
    body.insert(body.end(), end.begin(), end.end());
    return {swf::Tag(swf::kDefineSprite, body), swf::Place({.Depth = 1, .Id = 1, .Name = name}), swf::DoAction(a),
            swf::ShowFrame(), swf::EndTag()};
}

}  // namespace kv::test::script
