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
inline FrameCommand Actions(std::vector<Action> actions) { return ActionsCommand{std::move(actions)}; }

inline Action Do(Action::Op op) { return Action{op, 0, {}, false}; }
inline Action GotoAction(uint32_t frame) { return Action{Action::Op::GotoFrame, frame, {}, false}; }
inline Action LabelAction(std::string label) { return Action{Action::Op::GotoLabel, 0, std::move(label), false}; }
inline Action TargetAction(std::string path) { return Action{Action::Op::SetTarget, 0, std::move(path), false}; }
inline Action PushedAction(uint32_t frame, std::string text, bool play) {
    return Action{Action::Op::GotoPushedFrame, frame, std::move(text), play};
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
