#pragma once
// Movies built in code for the player and renderer tests: characters, frame commands
// and a small builder of timelines.
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "movies/Movie.h"

namespace kv::test {

using namespace kv::movies;

inline std::shared_ptr<const Character> MakeCharacter(auto body) {
    auto c = std::make_shared<Character>();
    c->Body = std::move(body);
    return c;
}

// A rectangle path (clockwise on screen) with fill style 1 on its right.
inline Path RectPath(float x0, float y0, float x1, float y1, uint32_t fill = 1) {
    Path p;
    p.Fill1 = fill;
    p.Start = {x0, y0};
    p.Edges = {Edge{false, {}, {x1, y0}}, Edge{false, {}, {x1, y1}}, Edge{false, {}, {x0, y1}},
               Edge{false, {}, {x0, y0}}};
    return p;
}

// A solid rectangle, in twips.
inline Shape RectShape(float x0, float y0, float x1, float y1, Rgba colour) {
    Shape s;
    s.Bounds = {static_cast<int32_t>(x0), static_cast<int32_t>(x1), static_cast<int32_t>(y0),
                static_cast<int32_t>(y1)};
    FillStyle f;
    f.Color = colour;
    s.Fills.push_back(f);
    s.Paths.push_back(RectPath(x0, y0, x1, y1));
    return s;
}

inline std::shared_ptr<const Character> RectCharacter(float x0, float y0, float x1, float y1, Rgba colour) {
    return MakeCharacter(RectShape(x0, y0, x1, y1, colour));
}

inline FrameCommand Define(uint16_t id, std::shared_ptr<const Character> body) {
    return DefineCommand{id, std::move(body)};
}
inline FrameCommand Free(uint16_t id) { return DefineCommand{id, nullptr}; }

inline PlaceCommand NewPlace(uint16_t depth, uint16_t id) {
    PlaceCommand p;
    p.Depth = depth;
    p.CharacterId = id;
    return p;
}
inline FrameCommand Place(uint16_t depth, uint16_t id, std::optional<Matrix> m = std::nullopt,
                          std::optional<std::string> name = std::nullopt) {
    PlaceCommand p = NewPlace(depth, id);
    p.Placement = m;
    p.Name = std::move(name);
    return p;
}
inline FrameCommand MoveTo(uint16_t depth, Matrix m) {
    PlaceCommand p;
    p.Depth = depth;
    p.Move = true;
    p.Placement = m;
    return p;
}
inline FrameCommand Replace(uint16_t depth, uint16_t id) {
    PlaceCommand p;
    p.Depth = depth;
    p.Move = true;
    p.CharacterId = id;
    return p;
}
inline FrameCommand Remove(uint16_t depth) { return RemoveCommand{depth}; }
// Timeline actions as the bytes a DoAction tag holds.
using Action = std::vector<uint8_t>;
enum class Op : uint8_t { Stop = 0x07, Play = 0x06, NextFrame = 0x04, PreviousFrame = 0x05 };

inline Action ActionRecord(uint8_t code, const std::vector<uint8_t>& body) {
    Action a{code, static_cast<uint8_t>(body.size() & 0xFF), static_cast<uint8_t>(body.size() >> 8)};
    a.insert(a.end(), body.begin(), body.end());
    return a;
}
inline std::vector<uint8_t> Zstring(const std::string& s) {
    std::vector<uint8_t> b(s.begin(), s.end());
    b.push_back(0);
    return b;
}
inline FrameCommand Actions(std::vector<Action> actions, uint8_t version = 6) {
    auto code = std::make_shared<kv::script::Code>();
    for (const Action& a : actions) code->Bytes.insert(code->Bytes.end(), a.begin(), a.end());
    code->Version = version;
    return ActionsCommand{std::move(code)};
}
inline Action Do(Op op) { return Action{static_cast<uint8_t>(op)}; }
// GotoFrame: 0-based.
inline Action GotoAction(uint32_t frame) {
    return ActionRecord(0x81, {static_cast<uint8_t>(frame & 0xFF), static_cast<uint8_t>(frame >> 8)});
}
inline Action LabelAction(std::string label) { return ActionRecord(0x8C, Zstring(label)); }
inline Action TargetAction(std::string path) { return ActionRecord(0x8B, Zstring(path)); }
// GotoFrame2 of a pushed frame: the 0-based `frame` (pushed 1-based), or `text` (a label,
// a frame number, "path:frame") when given.
inline Action PushedAction(uint32_t frame, std::string text, bool play) {
    std::vector<uint8_t> push;
    if (text.empty()) {
        const uint32_t n = frame + 1;
        push = {7, static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n >> 16),
                static_cast<uint8_t>(n >> 24)};
    } else {
        push = {0};
        auto z = Zstring(text);
        push.insert(push.end(), z.begin(), z.end());
    }
    Action a = ActionRecord(0x96, push);
    Action g = ActionRecord(0x9F, {static_cast<uint8_t>(play ? 1 : 0)});
    a.insert(a.end(), g.begin(), g.end());
    return a;
}

inline Frame MakeFrame(std::vector<FrameCommand> commands, std::optional<std::string> label = std::nullopt) {
    return Frame{std::move(commands), std::move(label)};
}

inline Timeline MakeTimeline(std::vector<Frame> frames) { return Timeline{std::move(frames)}; }

inline std::shared_ptr<const Character> SpriteCharacter(std::vector<Frame> frames) {
    Sprite s;
    s.DeclaredFrameCount = static_cast<uint16_t>(frames.size());
    s.Frames = MakeTimeline(std::move(frames));
    return MakeCharacter(std::move(s));
}

// A movie of the given stage (twips) and main-timeline frames.
inline std::shared_ptr<Movie> MakeMovie(std::vector<Frame> frames, TwipsRect stage = {0, 2000, 0, 2000},
                                        uint8_t version = 8) {
    auto m = std::make_shared<Movie>();
    m->Version = version;
    m->Stage = stage;
    m->FrameRate = 12 << 8;
    m->DeclaredFrameCount = static_cast<uint16_t>(frames.size());
    m->Main = MakeTimeline(std::move(frames));
    return m;
}

}  // namespace kv::test
