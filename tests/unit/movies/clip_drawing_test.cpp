// What scripts draw into clips with the drawing methods, as the renderer shows it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "movies/FrameRenderer.h"
#include "tests/unit/movies/ScriptFixtures.h"

namespace {

using namespace kv::test::swf;
using namespace kv::test::script;
using kv::Bitmap;
using kv::Rect;
using kv::movies::Rgba;

// clip.method(args...) with its result dropped.
Asm& Call(Asm& a, const std::string& clip, const std::string& method, const std::vector<PushValue>& args = {}) {
    return CallMeth(a, clip, method, args).Op(kPop);
}

// A rectangle's contour from (x0, y0) to (x1, y1), clockwise.
Asm& Rectangle(Asm& a, const std::string& clip, double x0, double y0, double x1, double y1) {
    Call(a, clip, "moveTo", {x0, y0});
    Call(a, clip, "lineTo", {x1, y0});
    Call(a, clip, "lineTo", {x1, y1});
    Call(a, clip, "lineTo", {x0, y1});
    return Call(a, clip, "lineTo", {x0, y0});
}

// The first frame of a version 8 movie running `a`, drawn at one pixel a pixel on white
// (the stage is 550 x 400).
Bitmap Draw(const Asm& a) {
    ScriptPlayer p({DoAction(a), ShowFrame(), EndTag()}, 8);
    kv::movies::FrameRenderer r;
    Bitmap b(550, 400);
    r.Render(*p.Player, b, Rect{0, 0, 550, 400}, Rgba{255, 255, 255, 255});
    return b;
}

constexpr uint32_t kWhite = 0xFFFFFFFF, kRed = 0xFFFF0000, kBlue = 0xFF0000FF;

TEST(ClipDrawing, FillsWithHolesLinesAndGradients) {
    Asm a;
    Call(a, "_root", "createEmptyMovieClip", {"d", 1});
    // a square with a second contour inside it, drawn the same way round: a hole
    Call(a, "d", "beginFill", {0xFF0000, 100});
    Rectangle(a, "d", 10, 10, 110, 110);
    Rectangle(a, "d", 40, 40, 80, 80);
    Call(a, "d", "endFill");
    // a 4-pixel blue line
    Call(a, "d", "lineStyle", {4, 0x0000FF, 100});
    Call(a, "d", "moveTo", {200, 10});
    Call(a, "d", "lineTo", {300, 10});
    Call(a, "d", "lineStyle");
    // black to white across a 256-pixel box, left open: endFill is implied by the next fill
    a.Push({"r", 0, "h", 50, "w", 256, "y", 200, "x", 10, "matrixType", "box", 6}).Op(kInitObject);
    a.Push({255, 0, 2}).Op(kInitArray);
    a.Push({100, 100, 2}).Op(kInitArray);
    a.Push({0xFFFFFF, 0, 2}).Op(kInitArray);
    a.Push({"linear", 5}).Get("d").Push({"beginGradientFill"}).Op(kCallMethod).Op(kPop);
    Call(a, "d", "moveTo", {10, 200});
    Call(a, "d", "lineTo", {266, 200});
    Call(a, "d", "lineTo", {266, 250});
    Call(a, "d", "lineTo", {10, 250});
    // a clip whose drawing is cleared shows nothing
    Call(a, "_root", "createEmptyMovieClip", {"gone", 2});
    Call(a, "gone", "beginFill", {0x0000FF});
    Rectangle(a, "gone", 300, 300, 400, 380);
    Call(a, "gone", "clear");
    const Bitmap b = Draw(a);

    EXPECT_EQ(b.Pixel(20, 20), kRed);
    EXPECT_EQ(b.Pixel(60, 60), kWhite);  // the hole
    EXPECT_EQ(b.Pixel(100, 100), kRed);
    EXPECT_EQ(b.Pixel(250, 9), kBlue);
    EXPECT_EQ(b.Pixel(250, 10), kBlue);
    EXPECT_EQ(b.Pixel(250, 14), kWhite);
    auto grey = [&](int x) { return static_cast<int>(b.Pixel(x, 225) & 0xFF); };
    EXPECT_LE(grey(11), 4);
    EXPECT_GE(grey(264), 251);
    EXPECT_NEAR(grey(138), 128, 4);
    EXPECT_EQ(b.Pixel(350, 340), kWhite);
}

// lineGradientStyle(type, colors, alphas, ratios, matrix) with its arguments pushed: red to
// blue across a 256-pixel box from x 10.
Asm& RedToBlueLine(Asm& a, const std::string& clip) {
    a.Push({"r", 0, "h", 20, "w", 256, "y", 0, "x", 10, "matrixType", "box", 6}).Op(kInitObject);
    a.Push({255, 0, 2}).Op(kInitArray);
    a.Push({100, 100, 2}).Op(kInitArray);
    a.Push({0x0000FF, 0xFF0000, 2}).Op(kInitArray);
    return a.Push({"linear", 5}).Get(clip).Push({"lineGradientStyle"}).Op(kCallMethod).Op(kPop);
}

TEST(ClipDrawing, LineGradientStylePaintsTheLineSetBefore) {
    Asm a;
    Call(a, "_root", "createEmptyMovieClip", {"d", 1});
    // without a line there is nothing to paint: this line is not drawn
    RedToBlueLine(a, "d");
    Call(a, "d", "moveTo", {10, 100});
    Call(a, "d", "lineTo", {266, 100});
    // a 10-pixel black line, then its gradient
    Call(a, "d", "lineStyle", {10, 0x000000, 100});
    RedToBlueLine(a, "d");
    Call(a, "d", "moveTo", {10, 200});
    Call(a, "d", "lineTo", {266, 200});
    const Bitmap b = Draw(a);
    EXPECT_EQ(b.Pixel(138, 100), kWhite);
    const uint32_t left = b.Pixel(14, 200), right = b.Pixel(262, 200), middle = b.Pixel(138, 200);
    EXPECT_GE((left >> 16) & 0xFF, 240u) << std::hex << left;
    EXPECT_LE(left & 0xFF, 15u) << std::hex << left;
    EXPECT_GE(right & 0xFF, 240u) << std::hex << right;
    EXPECT_LE((right >> 16) & 0xFF, 15u) << std::hex << right;
    EXPECT_NEAR(static_cast<int>((middle >> 16) & 0xFF), 128, 6) << std::hex << middle;
    EXPECT_EQ((middle >> 8) & 0xFF, 0u) << "no black left of the line's own colour";
}

TEST(ClipDrawing, DrawingMovesWithItsClipAndStaysBelowChildren) {
    Asm a;
    Call(a, "_root", "createEmptyMovieClip", {"d", 1});
    Call(a, "d", "beginFill", {0xFF0000});
    Rectangle(a, "d", 0, 0, 100, 100);
    Call(a, "d", "endFill");
    // a child clip drawing blue over the right half
    Call(a, "d", "createEmptyMovieClip", {"child", 1});
    Call(a, "d.child", "beginFill", {0x0000FF});
    Rectangle(a, "d.child", 50, 0, 100, 100);
    Call(a, "d.child", "endFill");
    SetMem(a, "d", "_x", 200);
    SetMem(a, "d", "_y", 100);
    const Bitmap b = Draw(a);
    EXPECT_EQ(b.Pixel(20, 20), kWhite);
    EXPECT_EQ(b.Pixel(220, 150), kRed);
    EXPECT_EQ(b.Pixel(280, 150), kBlue);
}

TEST(ClipDrawing, BlendModesAndFiltersSetByScript) {
    Asm a;
    Call(a, "_root", "createEmptyMovieClip", {"under", 1});
    Call(a, "under", "beginFill", {0x808080});
    Rectangle(a, "under", 0, 0, 200, 200);
    // red multiplied over grey
    Call(a, "_root", "createEmptyMovieClip", {"m", 2});
    Call(a, "m", "beginFill", {0xFF0000});
    Rectangle(a, "m", 50, 50, 150, 150);
    SetMem(a, "m", "blendMode", "multiply");
    // a blue square with a hard black shadow 10 pixels off at 45 degrees
    Call(a, "_root", "createEmptyMovieClip", {"s", 3});
    Call(a, "s", "beginFill", {0x0000FF});
    Rectangle(a, "s", 300, 50, 350, 100);
    a.Get("s").Push({"filters"});
    a.Push({1, 1, 0, 0, 1, 0, 45, 10, 8}).Get("flash.filters").Push({"DropShadowFilter"}).Op(kNewMethod);
    a.Push({1}).Op(kInitArray).Op(kSetMember);
    TraceMem(a, "m", "blendMode");
    a.Get("s").Push({"filters"}).Op(kGetMember).Push({"length"}).Op(kGetMember).Op(kTrace);
    ScriptPlayer p({DoAction(a), ShowFrame(), EndTag()}, 8);
    EXPECT_EQ(p.Traces, Lines({"multiply", "1"}));
    kv::movies::FrameRenderer r;
    Bitmap b(550, 400);
    r.Render(*p.Player, b, Rect{0, 0, 550, 400}, Rgba{255, 255, 255, 255});

    EXPECT_EQ(b.Pixel(20, 20), 0xFF808080u);
    EXPECT_EQ(b.Pixel(100, 100), 0xFF800000u) << "red times grey";
    EXPECT_EQ(b.Pixel(325, 75), kBlue);
    EXPECT_EQ(b.Pixel(355, 105), 0xFF000000u) << "the shadow";
    EXPECT_EQ(b.Pixel(295, 45), kWhite);
}

}  // namespace
