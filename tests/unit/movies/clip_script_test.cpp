// What scripts read from and do to the display list through clips: sizes and bounds,
// hit tests, coordinate conversion, scale and rotation as set, depths, blend modes and
// locked roots.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "movies/FrameRenderer.h"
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

// hitTest with the shape flag at (25, 25), (75, 75), (125, 125) and (175, 175) on two
// overlapping squares drawn the same way round in one fill, the shape made as `kind`.
TextLines OverlapHits(int kind, uint8_t shape4Flags) {
    ShapeRecords rec(1, 0);
    rec.Change(std::pair{0, 0}, {}, 1u, {}).Line(2000, 0).Line(0, 2000).Line(-2000, 0).Line(0, -2000);
    rec.Change(std::pair{1000, 1000}, {}, 1u, {}).Line(2000, 0).Line(0, 2000).Line(-2000, 0).Line(0, -2000).End();
    Bytes sprite = BitWriter().U16(2).U16(1).Data();
    for (const Bytes& t : {Place({.Depth = 1, .Id = 1}), ShowFrame(), EndTag()}) sprite.insert(sprite.end(), t.begin(), t.end());
    Asm a;
    for (double xy : {25.0, 75.0, 125.0, 175.0}) CallWith(a, "mc", "hitTest", {xy, xy, true}).Op(kTrace);
    ScriptPlayer p({DefineShape(kind, 1, FillStyles({Solid({0, 0, 255, 255})}), LineStyles({}), rec, 3000, shape4Flags),
                    Tag(kDefineSprite, sprite), Place({.Depth = 1, .Id = 2, .Name = "mc"}), DoAction(a), ShowFrame(),
                    EndTag()},
                   8);
    return p.Traces;
}

TEST(ClipDisplay, HitTestWithTheShapeUsesEvenOddFills) {
    // The overlap is a hole.
    EXPECT_EQ(OverlapHits(3, 0), Lines({"true", "false", "true", "false"}));
    EXPECT_EQ(OverlapHits(4, 0), Lines({"true", "false", "true", "false"}));
}

TEST(ClipDisplay, HitTestWithTheShapeUsesNonZeroFillsWhenTheShapeAsks) {
    EXPECT_EQ(OverlapHits(4, 0x04), Lines({"true", "true", "true", "false"}));
}

TEST(ClipDisplay, HitTestWithTheShapeCountsLinesAScriptDrew) {
    Asm a;
    CallWith(a, "_root", "createEmptyMovieClip", {"d", 9}).Op(kPop);
    CallWith(a, "d", "lineStyle", {10, 0, 100}).Op(kPop);
    CallWith(a, "d", "moveTo", {0, 300}).Op(kPop);
    CallWith(a, "d", "lineTo", {200, 300}).Op(kPop);
    CallWith(a, "d", "hitTest", {100, 303, true}).Op(kTrace);
    CallWith(a, "d", "hitTest", {100, 320, true}).Op(kTrace);
    EXPECT_EQ(RunWithSquares(a).Traces, Lines({"true", "false"}));
}

TEST(ClipDisplay, HitTestTakesItsPointInTheLevelsSpaceWhileConversionsCountTheLevelsPlace) {
    Asm a;
    SetMem(a, "_root", "_x", 1000);
    CallWith(a, "mc", "hitTest", {60, 110, true}).Op(kTrace);  // still on mc's square
    a.Push({"pt"}).Push({"x", 10, "y", 10, 2}).Op(kInitObject).Op(kSetVariable);
    CallWithVar(a, "mc", "localToGlobal", "pt").Op(kPop);
    TraceMem(a, "pt", "x");
    CallWithVar(a, "mc", "globalToLocal", "pt").Op(kPop);
    TraceMem(a, "pt", "x");
    EXPECT_EQ(RunWithSquares(a).Traces, Lines({"true", "1070", "10"}));
}

// name = new flash.geom.<cls>(args...)
Asm& NewGeom(Asm& a, const std::string& name, const std::string& cls, const std::vector<PushValue>& args) {
    a.Push({name});
    return PushArgs(a, args).Get("flash.geom").Push({cls}).Op(kNewMethod).Op(kSetVariable);
}

TEST(ClipDisplay, TransformReadsAndSetsThePlacement) {
    Asm a;
    a.Push({"t"}).Get("mc").Push({"transform"}).Op(kGetMember).Op(kSetVariable);
    TraceMem(a, "t", "matrix");
    TraceMem(a, "t", "colorTransform");
    TraceMem(a, "t", "pixelBounds");
    // Setting the matrix or colour transform places the clip anew.
    NewGeom(a, "m", "Matrix", {1, 0, 0, 1, 30, 40});
    SetMem(a, "t", "matrix", PushValue::Undefined());  // no matrix: nothing changes
    TraceMem(a, "mc", "_x");
    a.Get("t").Push({"matrix"}).Get("m").Op(kSetMember);
    TraceMem(a, "mc", "_x");
    TraceMem(a, "mc", "_y");
    TraceMem(a, "mc", "_xscale");
    TraceMem(a, "t", "pixelBounds");
    NewGeom(a, "ct", "ColorTransform", {1, 1, 1, 0.5, 10, 0, 0, 0});
    a.Get("t").Push({"colorTransform"}).Get("ct").Op(kSetMember);
    TraceMem(a, "mc", "_alpha");
    TraceMem(a, "t", "colorTransform");
    // Concatenated: after the parents' placements and colours.
    CallWith(a, "mc", "createEmptyMovieClip", {"k", 1}).Op(kPop);
    SetMem(a, "mc.k", "_x", 5);
    a.Push({"tk"}).Get("mc.k").Push({"transform"}).Op(kGetMember).Op(kSetVariable);
    TraceMem(a, "tk", "concatenatedMatrix");
    a.Get("tk").Push({"concatenatedColorTransform"}).Op(kGetMember).Push({"alphaMultiplier"}).Op(kGetMember).Op(kTrace);
    // A clip's transform given to another copies its placement.
    a.Get("mc").Push({"transform"}).Get("far").Push({"transform"}).Op(kGetMember).Op(kSetMember);
    TraceMem(a, "mc", "_x");
    // The transform of a removed clip reads nothing.
    CallWith(a, "mc.k", "removeMovieClip", std::vector<PushValue>()).Op(kPop);
    TraceMem(a, "tk", "matrix");
    const ScriptRun r = RunWithSquares(a);
    EXPECT_EQ(r.Traces,
              Lines({"(a=2, b=0, c=0, d=1, tx=50, ty=100)",
                     "(redMultiplier=1, greenMultiplier=1, blueMultiplier=1, alphaMultiplier=1, redOffset=0, "
                     "greenOffset=0, blueOffset=0, alphaOffset=0)",
                     "(x=50, y=100, w=200, h=100)", "50", "30", "40", "100", "(x=30, y=40, w=100, h=100)", "50",
                     "(redMultiplier=1, greenMultiplier=1, blueMultiplier=1, alphaMultiplier=0.5, redOffset=10, "
                     "greenOffset=0, blueOffset=0, alphaOffset=0)",
                     "(a=1, b=0, c=0, d=1, tx=35, ty=40)", "0.5", "400", "undefined"}));
}

TEST(ClipDisplay, TransformIsForVersion8MoviesOn) {
    Asm a;
    TraceMem(a, "mc", "transform");
    ScriptPlayer p(WithClip(a), 7);
    EXPECT_EQ(p.Traces, Lines({"undefined"}));
}

TEST(ClipDisplay, EmptyBoundsSeenFromAnotherClip) {
    Asm a;
    CallWith(a, "_root", "createEmptyMovieClip", {"e", 5}).Op(kPop);
    a.Push({"b"});
    CallWithVar(a, "e", "getBounds", "_root").Op(kSetVariable);
    TraceMem(a, "b", "xMin");
    TraceMem(a, "b", "yMax");
    CallWith(a, "e", "getBytesTotal", std::vector<PushValue>()).Op(kTrace);  // it holds no bytes
    EXPECT_EQ(RunWithSquares(a).Traces, Lines({"6710886.4", "6710886.4", "0"}));
}

// A clip "r" (a 100-pixel red square) and a clip "m" (a blue 20-pixel square at (40, 40))
// made by the script, then `then`; the first frame drawn at one pixel a pixel.
kv::Bitmap DrawMasked(const Asm& then, TextLines* traces = nullptr) {
    Asm a;
    for (auto [name, depth, color, x0, x1] :
         {std::tuple{"r", 1, 0xFF0000, 0, 100}, std::tuple{"m", 2, 0x0000FF, 40, 60}}) {
        CallWith(a, "_root", "createEmptyMovieClip", {name, depth}).Op(kPop);
        CallWith(a, name, "beginFill", {color, 100}).Op(kPop);
        CallWith(a, name, "moveTo", {x0, x0}).Op(kPop);
        for (auto [x, y] : {std::pair{x1, x0}, std::pair{x1, x1}, std::pair{x0, x1}, std::pair{x0, x0}})
            CallWith(a, name, "lineTo", {x, y}).Op(kPop);
        CallWith(a, name, "endFill", std::vector<PushValue>()).Op(kPop);
    }
    a.Raw(then.Data());
    ScriptPlayer p({DoAction(a), ShowFrame(), EndTag()}, 8);
    kv::movies::FrameRenderer renderer;
    kv::Bitmap b(550, 400);
    renderer.Render(*p.Player, b, kv::Rect{0, 0, 550, 400}, kv::movies::Rgba{255, 255, 255, 255});
    if (traces) *traces = p.Traces;
    return b;
}

constexpr uint32_t kWhitePixel = 0xFFFFFFFF, kRedPixel = 0xFFFF0000, kBluePixel = 0xFF0000FF;

TEST(ClipMask, SetMaskAnswersWhetherItNamedAClip) {
    Asm a;
    CallWith(a, "r", "setMask", {"m"}).Op(kTrace);  // a sibling's name
    CallWith(a, "r", "setMask", {"nothing"}).Op(kTrace);
    CallWith(a, "r", "setMask", std::vector<PushValue>()).Op(kTrace);
    a.Push({"o"}).Push({0}).Op(kInitObject).Op(kSetVariable);
    CallWithVar(a, "r", "setMask", "o").Op(kTrace);
    CallWith(a, "r", "setMask", {PushValue::Null()}).Op(kTrace);
    TextLines traces;
    DrawMasked(a, &traces);
    EXPECT_EQ(traces, Lines({"true", "false", "undefined", "false", "true"}));
}

TEST(ClipMask, MaskedClipShowsOnlyWithinTheMaskAndTheMaskIsNotDrawn) {
    Asm a;
    CallWithVar(a, "r", "setMask", "m").Op(kPop);
    const kv::Bitmap b = DrawMasked(a);
    EXPECT_EQ(b.Pixel(50, 50), kRedPixel);    // inside the mask: the masked clip, not the mask
    EXPECT_EQ(b.Pixel(10, 10), kWhitePixel);  // outside it
}

TEST(ClipMask, MaskGoesWithNullOrWhenEitherClipIsRemoved) {
    {
        Asm a;
        CallWithVar(a, "r", "setMask", "m").Op(kPop);
        CallWith(a, "r", "setMask", {PushValue::Null()}).Op(kPop);
        const kv::Bitmap b = DrawMasked(a);
        EXPECT_EQ(b.Pixel(10, 10), kRedPixel);
        EXPECT_EQ(b.Pixel(50, 50), kBluePixel);  // the mask is drawn again
    }
    {
        Asm a;
        CallWithVar(a, "r", "setMask", "m").Op(kPop);
        CallWith(a, "m", "removeMovieClip", std::vector<PushValue>()).Op(kPop);
        EXPECT_EQ(DrawMasked(a).Pixel(10, 10), kRedPixel);
    }
    {
        Asm a;
        CallWithVar(a, "r", "setMask", "m").Op(kPop);
        CallWith(a, "r", "removeMovieClip", std::vector<PushValue>()).Op(kPop);
        EXPECT_EQ(DrawMasked(a).Pixel(50, 50), kBluePixel);
    }
    {
        // A mask masks one clip at a time: the last to take it.
        Asm a;
        CallWith(a, "_root", "createEmptyMovieClip", {"other", 3}).Op(kPop);
        CallWithVar(a, "r", "setMask", "m").Op(kPop);
        CallWithVar(a, "other", "setMask", "m").Op(kPop);
        EXPECT_EQ(DrawMasked(a).Pixel(10, 10), kRedPixel);
    }
}

TEST(ClipDisplay, ClipConvertsToItsPathButHasNoToStringOfItsOwn) {
    Asm a;
    CallWith(a, "mc", "toString", std::vector<PushValue>()).Op(kTrace);
    a.Get("mc").Op(kToString).Op(kTrace);
    EXPECT_EQ(RunWithSquares(a).Traces, Lines({"[object Object]", "_level0.mc"}));
}

TEST(ClipDisplay, ColorSetsTheClipsColourTransform) {
    Asm a;
    a.Push({"c"}).Get("mc").Push({1, "Color"}).Op(kNewObject).Op(kSetVariable);
    CallWith(a, "c", "setRGB", {0x123456}).Op(kPop);
    CallWith(a, "c", "getRGB", std::vector<PushValue>()).Op(kTrace);
    // setTransform changes the members given; a path names the clip too.
    a.Push({"p"}).Push({"far", 1, "Color"}).Op(kNewObject).Op(kSetVariable);
    a.Push({"t"}).Push({"aa", 50, "rb", -25, 2}).Op(kInitObject).Op(kSetVariable);
    CallWithVar(a, "p", "setTransform", "t").Op(kPop);
    TraceMem(a, "far", "_alpha");
    a.Push({"g"});
    CallWith(a, "p", "getTransform", std::vector<PushValue>()).Op(kSetVariable);
    for (const char* m : {"ra", "rb", "aa", "ab"}) TraceMem(a, "g", m);
    EXPECT_EQ(RunWithSquares(a).Traces, Lines({"1193046", "50", "100", "-25", "50", "0"}));
}

TEST(ClipDisplay, StageSizeIsTheMoviesOwn) {
    Asm a;
    TraceMem(a, "Stage", "width");
    TraceMem(a, "Stage", "height");
    SetMem(a, "Stage", "scaleMode", "noScale");
    TraceMem(a, "Stage", "width");
    EXPECT_EQ(RunScript(a).Traces, Lines({"550", "400", "550"}));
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
        {"a/b:", "/a/b"},  {"a/b::", "undefined"}, {"::a:::b", "/a/b"},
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

TEST(ClipPaths, SlashPathWithoutColonOrDotIsAPlainVariableName) {
    Asm a;
    a.Push({"a/w", 5}).Op(kSetVariable);  // a variable of that name on the timeline
    TraceMem(a, "a", "w");
    a.Get("_root").Push({"a/w"}).Op(kGetMember).Op(kTrace);
    TraceVar(a, "a/w");
    a.Push({"a:w", 6}).Op(kSetVariable);  // a path to a variable of "a"
    TraceMem(a, "a", "w");
    TraceVar(a, "a/b");  // no such variable: the clip the path names
    EXPECT_EQ(RunWithTree(a).Traces, Lines({"undefined", "5", "5", "6", "_level0.a.b"}));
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

TEST(ClipTimeline, SceneBiasCountsFromTheLabelsFrameAsFromANumber) {
    // Five frames, frame 2 labelled "L"; frame 1 goes to frame "L" and to 1, each with a
    // bias of 2 frames (as a goto into a second scene is written), and stops there.
    Asm first;
    first.Push({"L"}).Op(kGotoFrame2, {0x02, 2, 0});
    first.Push({"", 4}).Op(kGetProperty).Op(kTrace);
    first.Push({1}).Op(kGotoFrame2, {0x02, 2, 0});
    first.Push({"", 4}).Op(kGetProperty).Op(kTrace);
    ScriptPlayer p({DoAction(first), ShowFrame(), FrameLabel("L"), ShowFrame(), ShowFrame(), ShowFrame(), ShowFrame(),
                    EndTag()},
                   8);
    EXPECT_EQ(p.Traces, Lines({"4", "3"}));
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

TEST(ClipTimeline, EmptyClipRunsOnConstructAndItsExceptionEndsOnlyThatHandler) {
    Asm handler;
    handler.Get("this").Push({"_name"}).Op(kGetMember).Op(kTrace);
    handler.Push({"oops"}).Op(kThrow);
    Asm a;
    a.Get("MovieClip").Push({"prototype"}).Op(kGetMember).Push({"onConstruct"}).Function("", {}, handler).Op(kSetMember);
    CallWith(a, "_root", "createEmptyMovieClip", {"e", 3}).Op(kTrace);
    a.Trace("after");
    EXPECT_EQ(RunScript(a).Traces, Lines({"e", "Warning: Uncaught exception, oops", "_level0.e", "after"}));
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
