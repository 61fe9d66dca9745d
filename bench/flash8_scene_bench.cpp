// A Flash 8 scene at 1920 x 1080, one player tick and one frame drawn per iteration
// (goal: under 8 ms on one core).
//
//   Flash8Scene/1   a full-stage gradient, 100 sprite clips of an 80 px square, each with a
//                   drop shadow (blur 4, distance 4, quality low); every tenth also blurred
//                   (8 x 8, quality medium) and every fifth drawn in "screen" blend mode; a
//                   controller clip's frame script moves and turns all 100 every tick:
//                     for (i = 0; i < 100; i++) { c = _root["c" + i];
//                       c._x = (c._x + 7) % 1920; c._rotation = c._rotation + 3 }
//   Flash8Scene/0   the same scene with neither filters nor blend modes, for scale
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "graphics/Bitmap.h"
#include "movies/ActionAssembler.h"
#include "movies/FrameRenderer.h"
#include "movies/Movie.h"
#include "movies/MoviePlayer.h"

namespace {

using namespace kv::test::swf;

constexpr int kW = 1920;
constexpr int kH = 1080;
constexpr int kClips = 100;

Bytes MoveScript() {
    enum { kRoot, kC, kI, kX, kRotation };
    Asm a;
    a.Pool({"_root", "c", "i", "_x", "_rotation"});
    a.Push({PushValue::Constant(kI), 0}).Op(kSetVariable);
    a.Label("top")
        .Push({PushValue::Constant(kI)}).Op(kGetVariable).Push({kClips}).Op(kLess2).Op(kNot).If("done");
    a.Push({PushValue::Constant(kRoot)}).Op(kGetVariable).Push({PushValue::Constant(kC), PushValue::Constant(kI)})
        .Op(kGetVariable).Op(kAdd2).Op(kGetMember).StoreRegister(1).Op(kPop);
    a.Push({PushValue::Register(1), PushValue::Constant(kX), PushValue::Register(1), PushValue::Constant(kX)})
        .Op(kGetMember).Push({7}).Op(kAdd2).Push({kW}).Op(kModulo).Op(kSetMember);
    a.Push({PushValue::Register(1), PushValue::Constant(kRotation), PushValue::Register(1),
            PushValue::Constant(kRotation)})
        .Op(kGetMember).Push({3}).Op(kAdd2).Op(kSetMember);
    a.Push({PushValue::Constant(kI), PushValue::Constant(kI)}).Op(kGetVariable).Op(kIncrement).Op(kSetVariable);
    a.Jump("top");
    a.Label("done");
    return DoAction(a);
}

std::shared_ptr<const kv::movies::Movie> SceneMovie(bool looks) {
    const Bytes gradient = Gradient(0x10, BitWriter().Matrix(2.4, 0, 0, 2.4, 19200, 19200).Data(),
                                    {{0, {20, 30, 90, 255}}, {255, {230, 180, 60, 255}}});
    const Bytes frame = MoveScript();
    std::vector<Bytes> tags = {Square(1, gradient, kW * 20),
                               Square(2, Solid({200, 60, 40, 255}), 1600),
                               Sprite(3, 1, {Place({.Depth = 1, .Id = 2, .Matrix = BitWriter().Translate(-800, -800).Data()}),
                                             ShowFrame(), EndTag()}),
                               Sprite(4, 2, {frame, ShowFrame(), frame, ShowFrame(), EndTag()}),
                               Place({.Depth = 1, .Id = 1})};
    for (int i = 0; i < kClips; ++i) {
        const Placement p{.Depth = static_cast<uint16_t>(i + 2), .Id = 3,
                          .Matrix = BitWriter().Translate((i % 20) * 1920 + 800, (i / 20) * 4000 + 2400).Data(),
                          .Name = "c" + std::to_string(i)};
        if (!looks) {
            tags.push_back(Place(p));
            continue;
        }
        Placement3 x;
        x.Filters = i % 10 == 0 ? FilterList({DropShadowFilter({0, 0, 0, 255}, 4, 4, 0.785398, 4, 1, 0x20 | 1),
                                              BlurFilter(8, 8, 2)})
                                : FilterList({DropShadowFilter({0, 0, 0, 255}, 4, 4, 0.785398, 4, 1, 0x20 | 1)});
        if (i % 5 == 0) x.BlendMode = 4;  // screen
        tags.push_back(Place3(p, x));
    }
    tags.push_back(Place({.Depth = 1000, .Id = 4, .Name = "controller"}));
    tags.push_back(ShowFrame());
    tags.push_back(EndTag());
    return std::make_shared<const kv::movies::Movie>(kv::movies::ReadMovie(
        Movie(tags, {.Version = 8, .Width = kW * 20, .Height = kH * 20, .FrameRate = 30 << 8}), "scene.swf"));
}

void Flash8Scene(benchmark::State& state) {
    kv::movies::MoviePlayer player(SceneMovie(state.range(0) != 0));
    kv::movies::FrameRenderer renderer;
    kv::Bitmap target(kW, kH);
    const auto& objects = player.Root().Objects;
    const float x0 = objects.at(2).Placement.Tx;
    for (auto _ : state) {
        player.Advance();
        renderer.Render(player, target, kv::Rect{0, 0, kW, kH});
        benchmark::DoNotOptimize(target.Bits());
    }
    // The script ran: the first clip has moved.
    if (objects.at(2).Placement.Tx == x0) state.SkipWithError("the controller's script did not move the clips");
}
BENCHMARK(Flash8Scene)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace
