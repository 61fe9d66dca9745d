// What scripts read from and do to the display list through clips: sizes and bounds,
// hit tests, coordinate conversion, scale and rotation as set, depths, blend modes and
// locked roots.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/unit/movies/ScriptFixtures.h"

namespace {

using namespace kv::test::swf;
using namespace kv::test::script;

// A 100-pixel square (shape 1) in a sprite (2) placed as "mc" on depth 1, twice as wide as
// it is drawn and moved to (50, 100); a second sprite "far" holding the square at (400, 400).
// The script runs on the first frame.
ScriptRun RunWithSquares(const Asm& a) {
    Bytes sprite = BitWriter().U16(2).U16(1).Data();
    for (const Bytes& t : {Place({.Depth = 1, .Id = 1}), ShowFrame(), EndTag()}) sprite.insert(sprite.end(), t.begin(), t.end());
    ScriptPlayer p({Square(1, Solid({255, 0, 0, 255}), 2000), Tag(kDefineSprite, sprite),
                    Place({.Depth = 1, .Id = 2, .Matrix = BitWriter().Matrix(2, 0, 0, 1, 1000, 2000).Data(), .Name = "mc"}),
                    Place({.Depth = 2, .Id = 2, .Matrix = BitWriter().Translate(8000, 8000).Data(), .Name = "far"}),
                    Place({.Depth = 3, .Id = 1}), DoAction(a), ShowFrame(), EndTag()},
                   8);
    return {p.Traces, p.Reports};
}

// object.method(arg), with `arg` the value of a variable, its result on the stack.
Asm& CallWithVar(Asm& a, const std::string& object, const std::string& method, const std::string& argVar) {
    return a.Get(argVar).Push({1}).Get(object).Push({method}).Op(kCallMethod);
}
Asm& CallWith(Asm& a, const std::string& object, const std::string& method, const std::vector<PushValue>& args) {
    for (size_t i = args.size(); i-- > 0;) a.Push({args[i]});
    return a.Push({static_cast<int>(args.size())}).Get(object).Push({method}).Op(kCallMethod);
}

TEST(ClipDisplay, SizeComesFromContentAndSettingItScales) {
    Asm a;
    TraceMem(a, "mc", "_width");
    TraceMem(a, "mc", "_height");
    SetMem(a, "mc", "_width", 100);
    TraceMem(a, "mc", "_xscale");
    TraceMem(a, "mc", "_width");
    SetMem(a, "mc", "_height", 250);
    TraceMem(a, "mc", "_yscale");
    // An empty clip has no size and keeps its scale whatever size it is given.
    CallWith(a, "_root", "createEmptyMovieClip", {"e", 5}).Op(kPop);
    SetMem(a, "e", "_width", 100);
    TraceMem(a, "e", "_width");
    TraceMem(a, "e", "_xscale");
    const ScriptRun r = RunWithSquares(a);
    EXPECT_EQ(r.Traces, Lines({"200", "100", "100", "100", "250", "0", "100"}));
}

TEST(ClipDisplay, ScaleAndRotationReadBackAsSet) {
    Asm a;
    SetMem(a, "mc", "_rotation", 30);
    SetMem(a, "mc", "_xscale", 33.3);
    TraceMem(a, "mc", "_xscale");
    TraceMem(a, "mc", "_rotation");
    TraceMem(a, "mc", "_yscale");  // the placement's, kept through the rotation
    SetMem(a, "mc", "_rotation", 370);
    TraceMem(a, "mc", "_rotation");
    SetMem(a, "mc", "_rotation", -190);
    TraceMem(a, "mc", "_rotation");
    SetMem(a, "mc", "_x", 10.03);  // whole twips
    TraceMem(a, "mc", "_x");
    // A size past what a placement holds leaves the clip drawn as it was.
    SetMem(a, "mc", "_width", 1e300);
    TraceMem(a, "mc", "_xscale");
    TraceMem(a, "mc", "_width");
    const ScriptRun r = RunWithSquares(a);
    EXPECT_EQ(r.Traces, Lines({"33.3", "30", "100", "10", "170", "10.05", "33.3", "50.15"}));
}

TEST(ClipDisplay, BoundsInOwnAndOtherSpaces) {
    Asm a;
    a.Push({"own"});
    CallWith(a, "mc", "getBounds", std::vector<PushValue>()).Op(kSetVariable);
    a.Push({"stage"});
    CallWithVar(a, "mc", "getBounds", "_root").Op(kSetVariable);
    a.Push({"empty"});
    CallWith(a, "_root", "createEmptyMovieClip", {"e", 5}).Op(kSetVariable);
    a.Push({"none"});
    CallWith(a, "empty", "getBounds", std::vector<PushValue>()).Op(kSetVariable);
    for (const char* v : {"own", "stage"})
        for (const char* side : {"xMin", "xMax", "yMin", "yMax"}) TraceMem(a, v, side);
    TraceMem(a, "none", "xMin");
    TraceMem(a, "none", "yMax");
    const ScriptRun r = RunWithSquares(a);
    EXPECT_EQ(r.Traces, Lines({"0", "100", "0", "100", "50", "250", "100", "200", "6710886.35", "6710886.35"}));
}

TEST(ClipDisplay, HitTests) {
    struct Probe {
        double X, Y;
        bool ShapeFlag;
        const char* Expected;
    };
    // mc covers (50..250, 100..200) on the stage; the square on the main timeline (0..100, 0..100).
    const std::vector<Probe> probes = {
        {60, 110, true, "true"},   {249, 199, false, "true"}, {260, 150, false, "false"},
        {40, 150, true, "false"},  {10, 10, true, "false"},
    };
    Asm a;
    for (const Probe& p : probes) CallWith(a, "mc", "hitTest", {p.X, p.Y, p.ShapeFlag}).Op(kTrace);
    CallWithVar(a, "mc", "hitTest", "far").Op(kTrace);
    CallWith(a, "mc", "hitTest", {"far"}).Op(kTrace);  // a target path names the clip too
    SetMem(a, "far", "_x", 200);
    CallWithVar(a, "mc", "hitTest", "far").Op(kTrace);  // beside it, still below
    SetMem(a, "far", "_y", 150);
    CallWithVar(a, "mc", "hitTest", "far").Op(kTrace);
    const ScriptRun r = RunWithSquares(a);
    EXPECT_EQ(r.Traces, Lines({"true", "true", "false", "false", "false", "false", "false", "false", "true"}));
}

TEST(ClipDisplay, HitTestWithTheShapeUsesEvenOddFills) {
    // Two overlapping squares in one path with one fill: the overlap is a hole.
    ShapeRecords rec(1, 0);
    rec.Change(std::pair{0, 0}, {}, 1u, {}).Line(2000, 0).Line(0, 2000).Line(-2000, 0).Line(0, -2000);
    rec.Change(std::pair{1000, 1000}, {}, 1u, {}).Line(2000, 0).Line(0, 2000).Line(-2000, 0).Line(0, -2000).End();
    Bytes sprite = BitWriter().U16(2).U16(1).Data();
    for (const Bytes& t : {Place({.Depth = 1, .Id = 1}), ShowFrame(), EndTag()}) sprite.insert(sprite.end(), t.begin(), t.end());
    Asm a;
    for (double xy : {25.0, 75.0, 125.0, 175.0}) CallWith(a, "mc", "hitTest", {xy, xy, true}).Op(kTrace);
    ScriptPlayer p({DefineShape(3, 1, FillStyles({Solid({0, 0, 255, 255})}), LineStyles({}), rec, 3000),
                    Tag(kDefineSprite, sprite), Place({.Depth = 1, .Id = 2, .Name = "mc"}), DoAction(a), ShowFrame(),
                    EndTag()},
                   8);
    EXPECT_EQ(p.Traces, Lines({"true", "false", "true", "false"}));
}

TEST(ClipDisplay, PointsBetweenClipAndStage) {
    Asm a;
    a.Push({"pt"}).Push({"x", 10, "y", 10, 2}).Op(kInitObject).Op(kSetVariable);
    CallWithVar(a, "mc", "localToGlobal", "pt").Op(kPop);
    TraceMem(a, "pt", "x");
    TraceMem(a, "pt", "y");
    CallWithVar(a, "mc", "globalToLocal", "pt").Op(kPop);
    TraceMem(a, "pt", "x");
    TraceMem(a, "pt", "y");
    // Without numbers for both coordinates the point is left as it is.
    a.Push({"bad"}).Push({"x", 10, "y", PushValue::Null(), 2}).Op(kInitObject).Op(kSetVariable);
    CallWithVar(a, "mc", "localToGlobal", "bad").Op(kPop);
    TraceMem(a, "bad", "x");
    const ScriptRun r = RunWithSquares(a);
    EXPECT_EQ(r.Traces, Lines({"70", "110", "10", "10", "10"}));
}

TEST(ClipDisplay, DepthsScriptsUse) {
    Asm a;
    // The shape on depth 3 answers with the clip it is in.
    CallWith(a, "_root", "getInstanceAtDepth", {3 - 16384}).Op(kTrace);
    CallWith(a, "_root", "getInstanceAtDepth", {4 - 16384}).Op(kTrace);
    CallWith(a, "_root", "createEmptyMovieClip", {"top", 2130690044}).Op(kTrace);
    CallWith(a, "_root", "createEmptyMovieClip", {"over", 2130690045}).Op(kTrace);
    CallWith(a, "top", "getDepth", std::vector<PushValue>()).Op(kTrace);
    CallWith(a, "_root", "getInstanceAtDepth", {2130690044}).Op(kTrace);
    CallWith(a, "top", "swapDepths", {7}).Op(kPop);
    CallWith(a, "top", "getDepth", std::vector<PushValue>()).Op(kTrace);
    const ScriptRun r = RunWithSquares(a);
    EXPECT_EQ(r.Traces, Lines({"_level0", "undefined", "_level0.top", "undefined", "2130690044", "_level0.top", "7"}));
}

TEST(ClipDisplay, BlendModeNamesAndNumbers) {
    struct Step {
        PushValue Set;
        const char* Reads;
    };
    const std::vector<Step> steps = {
        {"layer", "layer"},        {PushValue::Null(), "normal"}, {3, "multiply"}, {259, "multiply"},
        {10, "invert"},            {true, "invert"},              {-1, "invert"},  {"LAYER", "invert"},
        {PushValue::Undefined(), "normal"}, {3.5, "multiply"},
    };
    Asm a;
    TraceMem(a, "mc", "blendMode");
    for (const Step& s : steps) {
        SetMem(a, "mc", "blendMode", s.Set);
        TraceMem(a, "mc", "blendMode");
    }
    TextLines expected = {"normal"};
    for (const Step& s : steps) expected.push_back(s.Reads);
    EXPECT_EQ(RunWithSquares(a).Traces, expected);
}

TEST(ClipDisplay, LockedRootAndFocusRect) {
    Asm a;
    TraceMem(a, "mc", "_lockroot");
    TraceMem(a, "mc", "_root");
    SetMem(a, "mc", "_lockroot", "x");
    TraceMem(a, "mc", "_lockroot");
    TraceMem(a, "mc", "_root");
    TraceMem(a, "far", "_root");
    SetMem(a, "mc", "_lockroot", 0);
    TraceMem(a, "mc", "_root");
    TraceMem(a, "mc", "_focusrect");
    SetMem(a, "mc", "_focusrect", 0);
    TraceMem(a, "mc", "_focusrect");
    const ScriptRun r = RunWithSquares(a);
    EXPECT_EQ(r.Traces, Lines({"false", "_level0", "true", "_level0.mc", "_level0", "_level0", "null", "false"}));
}

}  // namespace
