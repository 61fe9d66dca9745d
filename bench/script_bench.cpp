// The movie engine's script machine, on movies written as a compiler writes them (a
// constant pool, pushes, jumps).
//
//   ScriptLoop             function f(a){return a+1} var o={v:0};
//                          for(i=0;i<1000000;i++){ o.v = f(o.v) * 2 % 7 }
//                          one player made on the movie: its first frame runs the loop
//                          (goal: 0.3 s on one core)
//   ScriptMoveClips        200 sprite clips on the stage, and a controller clip whose frame
//                          script runs for(i=0;i<200;i++){ _root["c"+i]._x += 1 } every tick;
//                          one Advance (goal: script work under 2 ms a frame)
//   ScriptMoveClipsBase    the same movie with the controller's frames empty: the Advance
//                          cost without the script, to subtract from the one above
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "movies/ActionAssembler.h"
#include "movies/Movie.h"
#include "movies/MoviePlayer.h"

namespace {

using namespace kv::test::swf;

using kv::movies::MoviePlayer;

std::shared_ptr<const kv::movies::Movie> Read(const Bytes& file) {
    return std::make_shared<const kv::movies::Movie>(kv::movies::ReadMovie(file, "bench.swf"));
}

// The loop's movie; it traces o.v at the end.
std::shared_ptr<const kv::movies::Movie> LoopMovie(int iterations) {
    enum { kF, kA, kO, kV, kI };
    Asm f;
    f.Push({PushValue::Constant(kA)}).Op(kGetVariable).Push({1}).Op(kAdd2).Op(kReturn);
    Asm a;
    a.Pool({"f", "a", "o", "v", "i"});
    a.Function("f", {"a"}, f);
    a.Push({PushValue::Constant(kO), PushValue::Constant(kV), 0, 1}).Op(kInitObject).Op(kDefineLocal);
    a.Push({PushValue::Constant(kI), 0}).Op(kSetVariable);
    a.Label("top")
        .Push({PushValue::Constant(kI)}).Op(kGetVariable).Push({iterations}).Op(kLess2).Op(kNot).If("done");
    a.Push({PushValue::Constant(kO)}).Op(kGetVariable).Push({PushValue::Constant(kV)});
    a.Push({PushValue::Constant(kO)}).Op(kGetVariable).Push({PushValue::Constant(kV)}).Op(kGetMember);
    a.Push({1, PushValue::Constant(kF)}).Op(kCallFunction);
    a.Push({2}).Op(kMultiply).Push({7}).Op(kModulo).Op(kSetMember);
    a.Push({PushValue::Constant(kI), PushValue::Constant(kI)}).Op(kGetVariable).Op(kIncrement).Op(kSetVariable);
    a.Jump("top");
    a.Label("done").Push({PushValue::Constant(kO)}).Op(kGetVariable).Push({PushValue::Constant(kV)}).Op(kGetMember)
        .Op(kTrace);
    return Read(Movie({DoAction(a), ShowFrame(), EndTag()}));
}

void ScriptLoop(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const auto movie = LoopMovie(n);
    std::string traced, reported;
    for (auto _ : state) {
        MoviePlayer p(movie, {.Trace = [&](const std::string& t) { traced = t; },
                              .Report = [&](const std::string& t) { reported = t; },
                              .Limits = std::nullopt});
        benchmark::DoNotOptimize(&p);
    }
    const char* expected[] = {"0", "2", "6"};  // o.v runs 0, 2, 6, 0, ...
    if (traced != expected[n % 3]) state.SkipWithError(("the loop traced '" + traced + "' " + reported).c_str());
}
BENCHMARK(ScriptLoop)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

constexpr int kClips = 200;

// 200 clips c0..c199 (a sprite holding a 10 px square) and at depth 1000 a two-frame
// controller sprite whose frames both move them, or do nothing when `script` is false.
std::shared_ptr<const kv::movies::Movie> ClipsMovie(bool script) {
    enum { kRoot, kC, kI, kX };
    Asm a;
    a.Pool({"_root", "c", "i", "_x"});
    a.Push({PushValue::Constant(kI), 0}).Op(kSetVariable);
    a.Label("top")
        .Push({PushValue::Constant(kI)}).Op(kGetVariable).Push({kClips}).Op(kLess2).Op(kNot).If("done");
    a.Push({PushValue::Constant(kRoot)}).Op(kGetVariable).Push({PushValue::Constant(kC), PushValue::Constant(kI)})
        .Op(kGetVariable).Op(kAdd2).Op(kGetMember).StoreRegister(1);
    a.Push({PushValue::Constant(kX), PushValue::Register(1), PushValue::Constant(kX)}).Op(kGetMember)
        .Push({1}).Op(kAdd2).Op(kSetMember);
    a.Push({PushValue::Constant(kI), PushValue::Constant(kI)}).Op(kGetVariable).Op(kIncrement).Op(kSetVariable);
    a.Jump("top");
    a.Label("done");

    const Bytes frame = script ? DoAction(a) : Bytes{};
    std::vector<Bytes> tags = {Square(1, Solid({200, 40, 40}), 200),
                               Sprite(2, 1, {Place({.Depth = 1, .Id = 1}), ShowFrame(), EndTag()}),
                               Sprite(3, 2, {frame, ShowFrame(), frame, ShowFrame(), EndTag()})};
    for (int i = 0; i < kClips; ++i)
        tags.push_back(Place({.Depth = static_cast<uint16_t>(i + 1), .Id = 2,
                              .Matrix = BitWriter().Translate(0, i * 40).Data(), .Name = "c" + std::to_string(i)}));
    tags.push_back(Place({.Depth = 1000, .Id = 3, .Name = "controller"}));
    tags.push_back(ShowFrame());
    tags.push_back(EndTag());
    return Read(Movie(tags, {.FrameRate = 30 << 8}));
}

void MoveClips(benchmark::State& state, bool script) {
    const auto movie = ClipsMovie(script);
    MoviePlayer p(movie);
    const auto& objects = p.Root().Objects;
    const float x0 = objects.at(kClips).Placement.Tx;
    int64_t ticks = 0;
    for (auto _ : state) {
        p.Advance();
        ++ticks;
    }
    // Every clip moved by one pixel (20 twips) a tick (x0 was read after the first frame's
    // script had run).
    const float moved = objects.at(kClips).Placement.Tx - x0;
    const float expected = script ? static_cast<float>(20 * ticks) : 0.0f;
    if (moved != expected)
        state.SkipWithError(("clip moved " + std::to_string(moved) + " twips, not " + std::to_string(expected)).c_str());
}
void ScriptMoveClips(benchmark::State& state) { MoveClips(state, true); }
void ScriptMoveClipsBase(benchmark::State& state) { MoveClips(state, false); }
BENCHMARK(ScriptMoveClips)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(ScriptMoveClipsBase)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace
