// Movies loaded beside the main one are drawn from their own characters: a loaded movie
// numbers its bitmaps as the main one does, and what it places must show its own.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "graphics/Bitmap.h"
#include "movies/FrameRenderer.h"
#include "tests/unit/TempDir.h"
#include "tests/unit/movies/ScriptFixtures.h"

namespace {

using namespace kv::test::swf;
using namespace kv::test::script;

// A 2x2 bitmap of one colour (DefineBitsLossless, 32-bit), id `id`.
Bytes SolidBitmap(uint16_t id, Color c) {
    Bytes argb;
    for (int i = 0; i < 4; ++i) argb.insert(argb.end(), {c.A, c.R, c.G, c.B});
    return Tag(20, BitWriter().U16(id).U8(5).U16(2).U16(2).Append(Zlib(argb)).Data());
}

// Bitmap 2 of `c` and shape 3, a 100 px square filled with it, placed at the origin.
std::vector<Bytes> BitmapSquare(Color c) {
    return {SolidBitmap(2, c), Square(3, BitmapFill(0x41, 2, BitWriter().Matrix(1000, 0, 0, 1000, 0, 0).Data())),
            Place({.Depth = 1, .Id = 3})};
}

TEST(LoadedMovies, DrawTheirOwnBitmapsInLevelsAndClips) {
    kv::test::TempDir dir;
    {
        // the child also writes a glyph of its own font 4 (a 100-pixel square) in blue at x 300
        std::vector<Bytes> child = BitmapSquare({0, 200, 0, 255});
        ShapeRecords glyph(1, 0);
        glyph.Change(std::pair{0, -1024}, {}, 1u, {}).Line(1024, 0).Line(0, 1024).Line(-1024, 0).Line(0, -1024).End();
        const Bytes font = BitWriter().U16(4).U16(2).Append(glyph.Data()).Data();
        BitWriter text;
        text.U16(5).Rect(0, 8000, 0, 2000).Matrix(1, 0, 0, 1, 0, 0).U8(1).U8(12);
        text.U8(0x80 | 0x08 | 0x04 | 0x02 | 0x01).U16(4).Rgb({0, 0, 200}).U16(6000).U16(2000).U16(2000);
        text.U8(1).Bits(0, 1).SignedBits(2000, 12).U8(0);
        child.insert(child.end(), {Tag(kDefineFont, font), Tag(kDefineText, text.Data()), Place({.Depth = 2, .Id = 5}),
                                   ShowFrame(), EndTag()});
        const Bytes file = Movie(child, {.Version = 8});
        std::ofstream(dir.path() / "child.swf", std::ios::binary)
            .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    }
    // The main movie: its own bitmap 2 (red) at the origin; the child loaded into level 1
    // (over it) and into the clip holder at 200,0.
    Asm a;
    a.Push({"child.swf", "_level1"}).Op(kGetUrl2, {0});
    CallMeth(a, "_root", "createEmptyMovieClip", {"holder", 5}).Op(kPop);
    SetMem(a, "holder", "_x", 200);
    a.Push({"child.swf", "holder"}).Op(kGetUrl2, {0x40});
    std::vector<Bytes> tags = BitmapSquare({200, 0, 0, 255});
    tags.insert(tags.end(), {DoAction(a), ShowFrame(), EndTag()});
    kv::movies::MoviePlayer player(ScriptMovie(tags, 8), {.Trace = {}, .Report = {}, .Limits = std::nullopt,
                                                          .MovieFile = dir.path() / "main.swf"});
    kv::movies::FrameRenderer renderer;
    kv::Bitmap target(550, 400);
    renderer.Render(player, target, kv::Rect{0, 0, 550, 400});
    EXPECT_EQ(target.Pixel(50, 50), 0xFFC80000u) << "before the loads: the main movie's red square";
    for (int i = 0; i < 3; ++i) player.Advance();
    renderer.Render(player, target, kv::Rect{0, 0, 550, 400});
    EXPECT_EQ(target.Pixel(50, 50), 0xFF00C800u) << "level 1's own green square over the main movie's";
    EXPECT_EQ(target.Pixel(250, 50), 0xFF00C800u) << "the clip's own green square";
    EXPECT_EQ(target.Pixel(150, 50), 0xFFFFFFFFu) << "nothing between them";
    EXPECT_EQ(target.Pixel(350, 50), 0xFF0000C8u) << "level 1's text in its own font";
}

}  // namespace
