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

// A tree of clips for path tests: _root.a.b with variables a.v and a.b.w, and the square
// placed on the main timeline as "sq".
ScriptRun RunWithTree(const Asm& script) {
    Asm a;
    CallWith(a, "_root", "createEmptyMovieClip", {"a", 1}).Op(kPop);
    CallWith(a, "a", "createEmptyMovieClip", {"b", 1}).Op(kPop);
    SetMem(a, "a", "v", "av");
    a.Get("a").Push({"b"}).Op(kGetMember).Push({"w", "bw"}).Op(kSetMember);
    a.Raw(script.Data());
    ScriptPlayer p({Square(1, Solid({255, 0, 0, 255}), 2000), Place({.Depth = 5, .Id = 1, .Name = "sq"}), DoAction(a),
                    ShowFrame(), EndTag()},
                   8);
    return {p.Traces, p.Reports};
}

TEST(ClipPaths, VariablePathsSplitAtTheLastColonOrDot) {
    struct Case {
        const char* Path;
        const char* Reads;
    };
    const std::vector<Case> cases = {
        {"a.b", "_level0.a.b"},      {"a/b", "_level0.a.b"},  {"/a/b", "_level0.a.b"}, {"a:v", "av"},
        {"a/b:w", "bw"},             {"a:b.w", "bw"},         {"a/b.w", "bw"},         {"a:b:w", "bw"},
        {"a.b/w", "undefined"},      {"a:", "undefined"},     {"a/b/..", "undefined"}, {"a/b/", "_level0.a.b"},
        {"a/:b", "_level0.a.b"},     {"sq", "_level0"},       {"a.b.sq", "undefined"},
        {"sq._parent", "undefined"}, {"this.a.v", "av"},
    };
    Asm a;
    for (const Case& c : cases) a.Push({c.Path}).Op(kGetVariable).Op(kTrace);
    TextLines expected;
    for (const Case& c : cases) expected.push_back(c.Reads);
    EXPECT_EQ(RunWithTree(a).Traces, expected);
}

TEST(ClipPaths, TargetPathsStopSplittingAtDotsAfterASlash) {
    struct Case {
        const char* Path;
        const char* Target;  // _target after SetTarget
    };
    const std::vector<Case> cases = {
        {"a.b", "/a/b"},   {"a/b", "/a/b"}, {"a:b", "/a/b"},    {"a/b/..", "/a"},
        {"a/b.c", "undefined"}, {"this/a", "undefined"}, {"/a/b/../b", "/a/b"}, {"_root.a", "/a"},
    };
    Asm a;
    for (const Case& c : cases) {
        // A target that names nothing leaves no clip to ask: _target reads as undefined.
        a.SetTarget(c.Path).Push({"", 11}).Op(kGetProperty).Op(kTrace).SetTarget("");
    }
    TextLines expected;
    for (const Case& c : cases) expected.push_back(c.Target);
    EXPECT_EQ(RunWithTree(a).Traces, expected);
}

TEST(ClipPaths, TargetsThatNameNothing) {
    Asm a;
    // undefined is the empty path: the base clip.
    a.Push({"a"}).Op(kSetTarget2).Push({PushValue::Undefined()}).Op(kSetTarget2);
    a.Push({"", 11}).Op(kGetProperty).Op(kTrace).SetTarget("");
    // A path to no clip: the target's own properties read as undefined, and paths are
    // followed from the base clip.
    a.Push({"nothing"}).Op(kSetTarget2);
    a.Push({"", 11}).Op(kGetProperty).Op(kTrace);
    a.Push({"a/b", 11}).Op(kGetProperty).Op(kTrace).SetTarget("");
    EXPECT_EQ(RunWithTree(a).Traces, Lines({"/", "undefined", "/a/b"}));
}

TEST(ClipPaths, RemovedClipHasNoParentAndItsRootIsItself) {
    Asm a;
    CallWith(a, "a", "createEmptyMovieClip", {"gone", 2}).Op(kPop);
    a.Push({"ref"}).Get("a").Push({"gone"}).Op(kGetMember).Op(kSetVariable);
    CallWith(a, "ref", "removeMovieClip", std::vector<PushValue>()).Op(kPop);
    TraceMem(a, "ref", "_parent");
    a.Get("ref").Push({"_root"}).Op(kGetMember).Get("ref").Op(kStrictEquals).Op(kTrace);
    // A clip placed later at the same path stands in for it.
    TraceMem(a, "ref", "_x");
    CallWith(a, "a", "createEmptyMovieClip", {"gone", 7}).Op(kPop);
    a.Get("a").Push({"gone"}).Op(kGetMember).Push({"_x", 12}).Op(kSetMember);
    TraceMem(a, "ref", "_x");
    TraceMem(a, "ref", "_parent");
    const ScriptRun r = RunWithTree(a);
    EXPECT_EQ(r.Traces, Lines({"undefined", "true", "undefined", "12", "_level0.a"}));
}

TEST(ClipPaths, VariablesThroughPlainObjectsAndDeclaredByPath) {
    Asm a;
    NewObj(a, "obj");
    a.Push({"/obj/:x", "X"}).Op(kDefineLocal);  // a slash path reaches a plain object too
    TraceMem(a, "obj", "x");
    a.Push({"/obj:x"}).Op(kGetVariable).Op(kTrace);
    a.Push({"/:declared"}).Op(kDefineLocal2);  // declared on the main timeline, not by its text
    CallWith(a, "_root", "hasOwnProperty", {"declared"}).Op(kTrace);
    CallWith(a, "_root", "hasOwnProperty", {"/:declared"}).Op(kTrace);
    EXPECT_EQ(RunWithTree(a).Traces, Lines({"X", "X", "true", "false"}));
}

TEST(ClipTimeline, GotoMethodsTakeAPathAndLabelsFoldOnlyAsciiCase) {
    // Main timeline: frame 1 runs the script, frame 3 is labelled "Àb"; each frame traces
    // its number. The clip "mc" sends the main timeline back with "/:2".
    Asm first;
    first.Trace("1");
    CallWith(first, "_root", "gotoAndStop", {"àB"}).Op(kPop);  // another letter beyond ASCII
    first.Push({"", 4}).Op(kGetProperty).Op(kTrace);
    CallWith(first, "_root", "gotoAndStop", {"ÀB"}).Op(kPop);
    first.Push({"", 4}).Op(kGetProperty).Op(kTrace);
    CallWith(first, "mc", "gotoAndStop", {"/:2"}).Op(kPop);
    first.Push({"", 4}).Op(kGetProperty).Op(kTrace);
    Asm second, third;
    second.Trace("2");
    third.Trace("3");
    std::vector<Bytes> tags = WithClip(first);
    tags.pop_back();  // the end tag: more frames follow
    for (const Bytes& t : {DoAction(second), ShowFrame(), FrameLabel("Àb"), DoAction(third), ShowFrame(), EndTag()})
        tags.push_back(t);
    ScriptPlayer p(tags, 8);
    EXPECT_EQ(p.Traces, Lines({"1", "1", "3", "2", "3", "2"}));
}

TEST(ClipTimeline, RemovableDepths) {
    // Only clips a script placed at depths 0 .. 2130690031 can be removed.
    const std::vector<std::pair<int, const char*>> cases = {
        {0, "undefined"}, {2130690031, "undefined"}, {2130690032, "_level0.c"}, {-1, "_level0.c"}};
    Asm a;
    for (const auto& [depth, after] : cases) {
        CallWith(a, "_root", "createEmptyMovieClip", {"c", depth}).Op(kPop);
        CallWith(a, "c", "removeMovieClip", std::vector<PushValue>()).Op(kPop);
        TraceVar(a, "c");
        CallWith(a, "c", "swapDepths", {5}).Op(kPop);  // out of the way of the next
        CallWith(a, "c", "removeMovieClip", std::vector<PushValue>()).Op(kPop);
    }
    // The timeline's own clip stays.
    CallWith(a, "mc", "removeMovieClip", std::vector<PushValue>()).Op(kPop);
    TraceVar(a, "mc");
    TextLines expected;
    for (const auto& c : cases) expected.push_back(c.second);
    expected.push_back("_level0.mc");
    EXPECT_EQ(RunWithSquares(a).Traces, expected);
}

TEST(ClipDisplay, MainTimelineKeepsThePropertiesScriptsSet) {
    Asm a;
    a.Push({"_level0", 0, 12}).Op(kSetProperty);
    a.Push({"_level0", 0}).Op(kGetProperty).Op(kTrace);
    a.Push({"_level0", 6, 40}).Op(kSetProperty);  // _alpha, in 1/256 steps
    a.Push({"_level0", 6}).Op(kGetProperty).Op(kTrace);
    // Past the 32-bit twips range a place reads as the lowest one; NaN leaves it as it was.
    a.Push({"_level0", 1, 1e300}).Op(kSetProperty);
    a.Push({"_level0", 1}).Op(kGetProperty).Op(kTrace);
    a.Push({"_level0", 1, 5}).Op(kSetProperty);
    a.Push({"_level0", 1, "nan"}).Op(kSetProperty);
    a.Push({"_level0", 1}).Op(kGetProperty).Op(kTrace);
    CallWith(a, "_root", "duplicateMovieClip", {"copy", 1}).Op(kTrace);  // a main timeline has no copy
    EXPECT_EQ(RunWithSquares(a).Traces, Lines({"12", "39.84375", "-107374182.4", "5", "undefined"}));
}

TEST(ClipDisplay, InstanceAtDepthIsTheTextFieldThere) {
    Asm a;
    CallWith(a, "_root", "createTextField", {"tf", 9, 0, 0, 10, 10}).Op(kPop);
    CallWith(a, "_root", "getInstanceAtDepth", {9}).Op(kTrace);
    EXPECT_EQ(RunWithSquares(a).Traces, Lines({"_level0.tf"}));
}

TEST(ClipTimeline, AttachMovieConstructsTheRegisteredClassAfterTheInitObject) {
    // Sprite 1, exported as "Thing"; the class registered for it traces what the init
    // object gave the clip. It runs within attachMovie, before the script goes on.
    Bytes sprite = BitWriter().U16(1).U16(1).Data();
    for (const Bytes& t : {ShowFrame(), EndTag()}) sprite.insert(sprite.end(), t.begin(), t.end());
    const Bytes exports = BitWriter().U16(1).U16(1).String("Thing").Data();
    Asm ctor;
    ctor.Trace("constructed");
    ctor.Get("this").Push({"source"}).Op(kGetMember).Op(kTrace);
    Asm a;
    a.Push({"Cls"}).Function("", {}, ctor).Op(kSetVariable);
    a.Get("Cls").Push({"Thing", 2}).Get("Object").Push({"registerClass"}).Op(kCallMethod).Op(kPop);
    a.Push({"source", "init", 1}).Op(kInitObject).Push({4, "c", "thing", 4}).Get("_root");
    a.Push({"attachMovie"}).Op(kCallMethod).Op(kPop);
    a.Trace("after");
    TraceMem(a, "c", "source");
    ScriptPlayer p({Tag(kDefineSprite, sprite), Tag(56, exports), DoAction(a), ShowFrame(), EndTag()}, 8);
    EXPECT_EQ(p.Traces, Lines({"constructed", "init", "after", "init"}));
}

}  // namespace
