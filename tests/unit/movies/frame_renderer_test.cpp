#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

#include "MovieFixtures.h"
#include "SwfWriter.h"
#include "ThirdPartyMovies.h"
#include "common/Error.h"
#include "movies/FrameRenderer.h"

namespace {

using namespace kv::test;
using kv::Bitmap;
using kv::Rect;
using kv::movies::FrameRenderer;
using kv::movies::MoviePlayer;
using kv::test::ThirdPartyMovie;

using Rows = std::vector<std::string>;

constexpr uint32_t kRedPx = 0xFFFF0000, kGreenPx = 0xFF00FF00, kBluePx = 0xFF0000FF, kWhitePx = 0xFFFFFFFF;
const Rgba kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255};

// Test bitmaps: Width x Height of the colour whose B, G, R bytes the data holds.
Bitmap SolidDecoder(const BitmapData& d) {
    if (d.Data.size() < 3) throw kv::Error("Movie bitmap is damaged: no colour");
    Bitmap b(d.Width, d.Height);
    const uint32_t px = 0xFF000000u | uint32_t{d.Data[2]} << 16 | uint32_t{d.Data[1]} << 8 | d.Data[0];
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x) b.SetPixel(x, y, px);
    return b;
}

std::shared_ptr<const Character> SolidBitmap(uint16_t w, uint16_t h, Rgba c) {
    BitmapData d;
    d.Kind = BitmapData::Format::Lossless;
    d.Width = w;
    d.Height = h;
    d.Data = {c.B, c.G, c.R};
    return MakeCharacter(std::move(d));
}

Bitmap Render(FrameRenderer& r, const MoviePlayer& p, int w, int h, std::optional<Rgba> bg = std::nullopt) {
    Bitmap b(w, h);
    r.Render(p, b, Rect{0, 0, w, h}, bg);
    return b;
}

// A 100 x 100 pixel stage (2000 twips a side) drawn at one pixel a pixel.
Bitmap RenderFrame(std::vector<Frame> frames) {
    MoviePlayer p(MakeMovie(std::move(frames)));
    FrameRenderer r(SolidDecoder);
    return Render(r, p, 100, 100);
}

TEST(FrameRenderer, ShowAllKeepsTheStageProportionsCentred) {
    struct Case {
        TwipsRect stage;
        Rect area;
        Rect expected;
    };
    const std::vector<Case> cases = {
        {{0, 2000, 0, 1000}, {0, 0, 200, 100}, {0, 0, 200, 100}},        // same proportions
        {{0, 2000, 0, 1000}, {0, 0, 200, 200}, {0, 50, 200, 150}},       // taller area: bars above and below
        {{0, 1000, 0, 2000}, {0, 0, 200, 100}, {75, 0, 125, 100}},       // wider area: bars beside
        {{400, 2400, -200, 1800}, {20, 10, 120, 60}, {45, 10, 95, 60}},  // stage off the origin, area off the corner
        {{0, 3200, 0, 2400}, {0, 0, 192, 108}, {24, 0, 168, 108}},       // 4:3 on 16:9
    };
    for (const Case& c : cases) {
        const FrameRenderer::Placement pl = FrameRenderer::ShowAll(c.stage, c.area);
        EXPECT_EQ(pl.Stage, c.expected);

        // the stage filled red on a blue background, in a target that starts green
        auto movie = MakeMovie({MakeFrame({kv::movies::BackgroundCommand{kBlue},
                                           Define(1, RectCharacter(c.stage.XMin, c.stage.YMin, c.stage.XMax,
                                                                   c.stage.YMax, kRed)),
                                           Place(1, 1)})},
                               c.stage);
        MoviePlayer p(movie);
        FrameRenderer r(SolidDecoder);
        Bitmap b(220, 220);
        for (int y = 0; y < 220; ++y)
            for (int x = 0; x < 220; ++x) b.SetPixel(x, y, kGreenPx);
        r.Render(p, b, c.area);
        int wrong = 0;
        for (int y = 0; y < 220; ++y)
            for (int x = 0; x < 220; ++x) {
                const uint32_t want = c.expected.Contains(x, y) ? kRedPx : c.area.Contains(x, y) ? kBluePx : kGreenPx;
                wrong += b.Pixel(x, y) != want;
            }
        EXPECT_EQ(wrong, 0) << "area " << c.area.Left << "," << c.area.Top << "," << c.area.Right << "," << c.area.Bottom;
    }
    // the override colour replaces the movie's background
    MoviePlayer p(MakeMovie({MakeFrame({kv::movies::BackgroundCommand{kBlue}})}, {0, 2000, 0, 1000}));
    FrameRenderer r(SolidDecoder);
    Bitmap b = Render(r, p, 100, 100, Rgba{0, 0, 0, 255});
    EXPECT_EQ(b.Pixel(50, 5), 0xFF000000u);
    EXPECT_EQ(b.Pixel(50, 50), 0xFF000000u);
}

TEST(FrameRenderer, MatricesAndColourTransformsNest) {
    // inner shape: red 200, its colours halved in red; the sprite around it adds 128 red
    // and moves it 40 px right; the shape itself sits 20 px down
    kv::movies::ColorTransform half, add;
    half.Mul[0] = 0.5f;
    add.Add[0] = 128;
    PlaceCommand inner = NewPlace(1, 1);
    inner.Placement = Matrix::Translate(0, 400);
    inner.Colors = half;
    PlaceCommand outer = NewPlace(1, 2);
    outer.Placement = Matrix::Translate(800, 0);
    outer.Colors = add;
    Bitmap b = RenderFrame({MakeFrame({Define(1, RectCharacter(0, 0, 200, 200, Rgba{200, 0, 0, 255})),
                                      Define(2, SpriteCharacter({MakeFrame({inner})})), outer})});
    EXPECT_EQ(b.Pixel(45, 25), 0xFFE40000u) << "inner transform first (100), then the outer (+128)";
    EXPECT_EQ(b.Pixel(45, 15), kWhitePx);
    EXPECT_EQ(b.Pixel(5, 25), kWhitePx);
}

TEST(FrameRenderer, ClipDepthMasksTheDepthsAboveUpToIt) {
    // depth 1: green everywhere; depth 2: mask of the left half for depths 3..4;
    // depth 3: red everywhere; depth 4: a sprite with its own mask (top half) over blue;
    // depth 5: a white square, unmasked
    PlaceCommand mask = NewPlace(2, 2);
    mask.ClipDepth = 4;
    PlaceCommand innerMask = NewPlace(1, 4);
    innerMask.ClipDepth = 2;
    auto movie = MakeMovie({MakeFrame({
        Define(1, RectCharacter(0, 0, 2000, 2000, kGreen)),
        Define(2, RectCharacter(0, 0, 1000, 2000, kBlue)),
        Define(3, RectCharacter(0, 0, 2000, 2000, kRed)),
        Define(4, RectCharacter(0, 0, 2000, 1000, kGreen)),
        Define(5, RectCharacter(0, 0, 2000, 2000, kBlue)),
        Define(6, SpriteCharacter({MakeFrame({innerMask, Place(2, 5)})})),
        Define(7, RectCharacter(1600, 1600, 1800, 1800, Rgba{255, 255, 255, 255})),
        Place(1, 1), mask, Place(3, 3), Place(4, 6), Place(5, 7),
    })});
    MoviePlayer p(movie);
    FrameRenderer r(SolidDecoder);
    Bitmap b = Render(r, p, 100, 100);
    EXPECT_EQ(b.Pixel(25, 25), kBluePx) << "both masks let it through";
    EXPECT_EQ(b.Pixel(25, 75), kRedPx) << "outside the inner mask, inside the outer";
    EXPECT_EQ(b.Pixel(75, 25), kGreenPx) << "outside the outer mask: nested masks intersect";
    EXPECT_EQ(b.Pixel(75, 75), kGreenPx);
    EXPECT_EQ(b.Pixel(85, 85), kWhitePx) << "depths past the clip depth are not masked";
}

TEST(FrameRenderer, MorphShapesAtTheirRatio) {
    kv::movies::MorphShape morph;
    morph.Start = RectShape(0, 0, 400, 400, kRed);
    morph.End = RectShape(1000, 1000, 1400, 1400, kBlue);
    for (const auto& [ratio, centre, colour] : {std::tuple{0, 10, kRedPx}, std::tuple{65535, 60, kBluePx},
                                                std::tuple{32768, 35, 0xFF800080u}}) {
        PlaceCommand place = NewPlace(1, 1);
        place.Ratio = static_cast<uint16_t>(ratio);
        Bitmap b = RenderFrame({MakeFrame({Define(1, MakeCharacter(morph)), place})});
        const uint32_t px = b.Pixel(centre, centre);
        for (int shift : {0, 8, 16})
            EXPECT_LE(std::abs(static_cast<int>((px >> shift) & 255) - static_cast<int>((colour >> shift) & 255)), 1)
                << "ratio " << ratio;
        EXPECT_EQ(b.Pixel(centre + 12, centre), kWhitePx) << "ratio " << ratio;
    }
}

// A font whose glyph 0 is a full square of the EM above the baseline and glyph 1 its
// lower-left quarter; codes 'A' and 'b', advances one EM.
std::shared_ptr<const Character> SquareFont() {
    kv::movies::Font f;
    f.Glyphs = {RectShape(0, -1024, 1024, 0, Rgba{0, 0, 0, 255}), RectShape(0, -512, 512, 0, Rgba{0, 0, 0, 255})};
    f.Codes = {'A', 'b'};
    f.EmSize = 1024;
    f.HasLayout = true;
    f.Ascent = 1024;
    f.Descent = 0;
    f.Advances = {1024, 1024};
    return MakeCharacter(std::move(f));
}

// The 100 x 100 picture sampled every 10 pixels (at 5, 15, ...): '#' the colour, '.' not.
Rows Sample(const Bitmap& b, uint32_t colour) {
    Rows rows;
    for (int y = 5; y < 100; y += 10) {
        std::string row;
        for (int x = 5; x < 100; x += 10) row += b.Pixel(x, y) == colour ? '#' : '.';
        rows.push_back(row);
    }
    return rows;
}

TEST(FrameRenderer, TextRecordsPlaceGlyphsAlongThePen) {
    kv::movies::Text text;
    text.TextMatrix = Matrix::Translate(0, 200);  // everything 10 px down
    kv::movies::TextRecord rec;
    rec.FontId = 1;
    rec.Color = kRed;
    rec.X = 200;
    rec.Y = 200;
    rec.Height = 200;  // glyphs 10 px square
    rec.Glyphs = {{0, 400}, {1, 200}, {0, 200}};
    kv::movies::TextRecord second = rec;
    second.Color = kBlue;
    second.X = 1000;
    second.Y = 800;
    second.Height = 400;
    second.Glyphs = {{0, 400}};
    text.Records = {rec, second};
    Bitmap b = RenderFrame({MakeFrame({Define(1, SquareFont()), Define(2, MakeCharacter(text)), Place(1, 2)})});
    EXPECT_EQ(Sample(b, kRedPx), (Rows{
                                     "..........",
                                     ".#..#.....",  // y 10..20: glyph 0 at x 10, the quarter at 30, glyph 0 at 40
                                     "..........",
                                     "..........",
                                     "..........",
                                     "..........",
                                     "..........",
                                     "..........",
                                     "..........",
                                     "..........",
                                 }));
    EXPECT_EQ(b.Pixel(32, 17), kRedPx) << "the quarter glyph at x 30";
    EXPECT_EQ(b.Pixel(37, 12), kWhitePx);
    const Rows blue = Sample(b, kBluePx);
    EXPECT_EQ(blue[3], ".....##...") << "a record of its own height and colour";
    EXPECT_EQ(blue[4], ".....##...");
    EXPECT_EQ(blue[2], "..........");
}

TEST(FrameRenderer, EditTextLaysOutItsVariableOrInitialText) {
    struct Case {
        const char* name;
        std::optional<std::string> variable;
        uint8_t align;
        bool wrap;
        Rows expected;  // the first three sampled rows
    };
    // bounds 0..2000 x 0..1200 twips; glyphs 200 twips (10 px); text starts at 2 px in
    const std::vector<Case> cases = {
        {"initial text", std::nullopt, 0, false, {"##........", "..........", ".........."}},
        {"variable", "AAbA", 0, false, {"##.#......", "..........", ".........."}},
        {"right", "AA", 1, false, {"........##", "..........", ".........."}},
        {"centre", "AA", 2, false, {"....##....", "..........", ".........."}},
        {"word wrap", "AAAA AAAAAA AAAAA", 0, true, {"####......", "######....", "#####....."}},
        {"too long a word breaks", "AAAAAAAAAAAA", 0, true, {"##########", "##........", ".........."}},
        {"line breaks", "A\nAA", 0, false, {"#.........", "##........", ".........."}},
    };
    for (const Case& c : cases) {
        kv::movies::EditText edit;
        edit.Bounds = {0, 2000, 0, 1200};
        edit.HasFont = true;
        edit.FontId = 1;
        edit.Height = 200;
        edit.Color = kRed;
        edit.UseOutlines = true;
        edit.WordWrap = c.wrap;
        edit.Multiline = true;
        edit.Align = c.align;
        edit.LeftMargin = edit.RightMargin = -40;  // cancels the gutter: glyph cells on the sample grid
        edit.VariableName = "msg";
        edit.InitialText = "AA";
        MoviePlayer p(MakeMovie({MakeFrame({Define(1, SquareFont()), Define(2, MakeCharacter(edit)),
                                            Place(1, 2, Matrix::Translate(0, -40))})}));
        if (c.variable) p.SetVariable("msg", *c.variable);
        FrameRenderer r(SolidDecoder);
        Rows rows = Sample(Render(r, p, 100, 100), kRedPx);
        rows.resize(3);
        EXPECT_EQ(rows, c.expected) << c.name;
    }
}

TEST(FrameRenderer, DeviceFontFieldKeepsItsBackgroundAndBorder) {
    kv::movies::EditText device;
    device.Bounds = {200, 1800, 200, 1800};
    device.HasFont = true;
    device.FontId = 1;
    device.Height = 400;
    device.Border = true;
    device.Background = true;
    device.BorderColor = kBlue;
    device.BackgroundColor = kGreen;
    device.InitialText = "AA";
    Bitmap b = RenderFrame({MakeFrame({Define(1, SquareFont()), Define(2, MakeCharacter(device)), Place(1, 2)})});
    EXPECT_EQ(b.Pixel(50, 50), kGreenPx) << "the background";
    EXPECT_EQ(b.Pixel(15, 15), kGreenPx) << "where the text would be: no glyphs";
    // the border is a hairline on a pixel edge: half of it in each pixel beside it
    EXPECT_GE(b.Pixel(10, 50) & 0xFF, 0x7Fu) << "the border";
    EXPECT_EQ(b.Pixel(5, 50), kWhitePx);

    device.Background = false;  // a border alone
    Bitmap bordered = RenderFrame({MakeFrame({Define(1, SquareFont()), Define(2, MakeCharacter(device)), Place(1, 2)})});
    EXPECT_EQ(bordered.Pixel(50, 50), kWhitePx);
    EXPECT_GE(bordered.Pixel(10, 50) & 0xFF, 0x7Fu);
    EXPECT_NE(bordered.Pixel(10, 50), kWhitePx);
}

TEST(FrameRenderer, HtmlRunsDrawInTheirOwnFontsAndColours) {
    // font 1 "Square" has 'A' and 'b'; font 3 "Other" has only 'Z', a full square
    auto named = [](const char* name, std::vector<uint16_t> codes) {
        kv::movies::Font f = std::get<kv::movies::Font>(SquareFont()->Body);
        f.Name = name;
        f.Codes = std::move(codes);
        f.Glyphs.resize(f.Codes.size());
        f.Advances.resize(f.Codes.size());
        return MakeCharacter(std::move(f));
    };
    kv::movies::EditText edit;
    edit.Bounds = {0, 2000, 0, 1200};
    edit.HasFont = true;
    edit.FontId = 1;
    edit.Height = 200;
    edit.Color = kRed;
    edit.UseOutlines = true;
    edit.Html = true;
    edit.LeftMargin = edit.RightMargin = -40;
    edit.HtmlText = "<u>A</u><font face=\"Other\">Z</font>A<font color=\"#0000FF\">A</font><font face=\"None\">A</font>";
    edit.InitialText = "AZAAA";
    MoviePlayer p(MakeMovie({MakeFrame({Define(1, named("Square", {'A', 'b'})), Define(3, named("Other", {'Z'})),
                                        Define(2, MakeCharacter(edit)), Place(1, 2, Matrix::Translate(0, -40))})}));
    FrameRenderer r(SolidDecoder);
    Bitmap b = Render(r, p, 100, 100);
    EXPECT_EQ(Sample(b, kRedPx)[0], "###.#.....") << "Z in its own font; a face the movie lacks keeps the field's";
    EXPECT_EQ(Sample(b, kBluePx)[0], "...#......") << "a run in its own colour";
    EXPECT_EQ(b.Pixel(5, 11), kRedPx) << "an underlined run: a line a pixel under the baseline";
    EXPECT_EQ(b.Pixel(15, 11), kWhitePx) << "the next run is not underlined";
}

TEST(FrameRenderer, ButtonsInTheirUpStateBitmapsPlacedAloneNoDeviceText) {
    kv::movies::Button button;
    button.UpRecords = {{1, 1, Matrix::Translate(200, 200), {}}, {1, 2, Matrix::Translate(200, 600), {}}};
    kv::movies::EditText device;  // a device font: its text not drawn, its box drawn
    device.Bounds = {0, 2000, 0, 2000};
    device.HasFont = true;
    device.FontId = 4;
    device.Height = 400;
    device.Border = true;
    device.InitialText = "AA";
    Bitmap b = RenderFrame({MakeFrame({
        Define(1, RectCharacter(0, 0, 200, 200, kRed)), Define(2, MakeCharacter(button)), Define(3, MakeCharacter(device)),
        Define(4, SquareFont()), Define(5, SolidBitmap(10, 10, kBlue)),
        Place(1, 3), Place(2, 2), Place(3, 5, Matrix::Translate(1000, 1000)),
    })});
    EXPECT_EQ(b.Pixel(15, 15), kRedPx);
    EXPECT_EQ(b.Pixel(15, 35), kRedPx);
    EXPECT_EQ(b.Pixel(15, 25), kWhitePx);
    EXPECT_EQ(b.Pixel(55, 55), kBluePx) << "one bitmap pixel 20 twips";
    EXPECT_EQ(b.Pixel(65, 55), kWhitePx);
    EXPECT_EQ(b.Pixel(5, 5), kWhitePx) << "no glyphs of the device-font field";
    EXPECT_LE(b.Pixel(0, 50) & 0xFF, 0x80u) << "but its border (black, half in the pixel)";

    // a button that holds itself twice: the drawing ends, and what it holds shows
    kv::movies::Button twice;
    twice.UpRecords = {{3, 1, {}, {}}, {3, 2, {}, {}}, {1, 3, Matrix::Translate(200, 200), {}}};
    Bitmap nested = RenderFrame({MakeFrame({Define(1, RectCharacter(0, 0, 200, 200, kRed)),
                                            Define(3, MakeCharacter(twice)), Place(1, 3)})});
    EXPECT_EQ(nested.Pixel(15, 15), kRedPx);
}

TEST(FrameRenderer, ASpriteInAButtonStateShowsItsFirstFrame) {
    kv::movies::Button button;
    button.UpRecords = {{2, 1, Matrix::Translate(200, 200), {}}};
    Bitmap b = RenderFrame({MakeFrame({
        Define(1, RectCharacter(0, 0, 200, 200, kRed)),
        Define(2, SpriteCharacter({MakeFrame({Place(1, 1)}), MakeFrame({Remove(1)})})),
        Define(3, MakeCharacter(button)), Place(1, 3),
    })});
    EXPECT_EQ(b.Pixel(15, 15), kRedPx);
    EXPECT_EQ(b.Pixel(25, 25), kWhitePx);
}

TEST(FrameRenderer, BitmapCacheHoldsOnlyTheBitmapsOfTheDictionary) {
    // every frame frees the last bitmap and defines a new one under a new id, or the same id
    for (bool sameId : {true, false}) {
        const Rgba colours[3] = {kRed, kGreen, kBlue};
        std::vector<Frame> frames;
        for (uint16_t f = 0; f < 3; ++f) {
            const uint16_t id = sameId ? 10 : static_cast<uint16_t>(10 + f);
            Shape s = RectShape(0, 0, 2000, 2000, kRed);
            s.Fills[0].Kind = kv::movies::FillKind::Bitmap;
            s.Fills[0].BitmapId = id;
            s.Fills[0].FillMatrix = Matrix::Scale(500, 500);  // 4 px bitmaps over the stage
            frames.push_back(MakeFrame({Remove(1), Free(f == 0 ? 12 : id - 1), Define(id, SolidBitmap(4, 4, colours[f])),
                                        Define(1, MakeCharacter(s)), Place(1, 1)}));
        }
        MoviePlayer p(MakeMovie(std::move(frames)));
        p.SetLoop(true);
        int decoded = 0;
        FrameRenderer r([&](const BitmapData& d) {
            ++decoded;
            return SolidDecoder(d);
        });
        Bitmap b(10, 10);
        const uint32_t expected[3] = {kRedPx, kGreenPx, kBluePx};
        for (int i = 0; i < 3000; ++i) {
            r.Render(p, b, Rect{0, 0, 10, 10});
            ASSERT_EQ(b.Pixel(5, 5), expected[i % 3]) << "frame " << i << " shows its own bitmap";
            ASSERT_LE(r.CachedBitmaps(), 1u) << "frame " << i;
            p.Advance();
        }
        EXPECT_EQ(decoded, 3000) << "each definition decoded once";
    }
}

TEST(FrameRenderer, ABitmapThatCannotBeDecodedDrawsNothingAndIsReportedOnce) {
    BitmapData bad;
    bad.Width = bad.Height = 4;  // no colour bytes: the decoder raises
    Shape s = RectShape(0, 0, 2000, 2000, kRed);
    s.Fills[0].Kind = kv::movies::FillKind::Bitmap;
    s.Fills[0].BitmapId = 3;
    auto movie = MakeMovie({MakeFrame({Define(3, MakeCharacter(bad)), Define(1, MakeCharacter(s)), Place(1, 1)}),
                            MakeFrame({})});
    MoviePlayer p(movie);
    p.SetLoop(true);
    FrameRenderer r(SolidDecoder);
    std::vector<std::string> heard;
    r.OnMessage = [&](const std::string& m) { heard.push_back(m); };
    Bitmap b(10, 10);
    for (int i = 0; i < 10; ++i) {
        r.Render(p, b, Rect{0, 0, 10, 10});
        EXPECT_EQ(b.Pixel(5, 5), kWhitePx);
        p.Advance();
    }
    ASSERT_EQ(r.Messages().size(), 1u);
    EXPECT_EQ(r.Messages()[0], "Bitmap 3 of the movie cannot be shown: Movie bitmap is damaged: no colour");
    EXPECT_EQ(heard, r.Messages());
}

TEST(FrameRenderer, PlaysAndDrawsAMovieFromItsBytes) {
    namespace swf = kv::test::swf;
    const swf::Color red{255, 0, 0}, blue{0, 0, 255};
    // a sprite that moves a red square from the top left to the bottom right and back;
    // the main timeline stops on its second frame
    swf::Placement square, moved, clip;
    square.Id = 1;
    moved.Move = true;
    moved.Matrix = swf::BitWriter().Matrix(1, 0, 0, 1, 1000, 1000).Data();
    clip.Id = 2;
    clip.Name = "clip";
    swf::MovieOptions options;
    options.Width = options.Height = 2000;
    options.DeclaredFrames = 3;
    const swf::Bytes file = swf::Movie(
        {swf::Background(blue), swf::Square(1, swf::Solid(red), 1000),
         swf::Sprite(2, 2, {swf::Place(square), swf::ShowFrame(), swf::Place(moved), swf::ShowFrame(), swf::EndTag()}),
         swf::Place(clip), swf::ShowFrame(), swf::DoAction({swf::Action(0x07)}), swf::ShowFrame(), swf::ShowFrame(),
         swf::EndTag()},
        options);
    MoviePlayer p(std::make_shared<kv::movies::Movie>(kv::movies::ReadMovie(file, "clip.swf")));
    FrameRenderer r(SolidDecoder);
    const std::vector<std::pair<uint32_t, uint32_t>> expected = {  // the top-left and bottom-right pixels
        {kRedPx, kBluePx}, {kBluePx, kRedPx}, {kRedPx, kBluePx}, {kBluePx, kRedPx}};
    for (size_t i = 0; i < expected.size(); ++i) {
        Bitmap b = Render(r, p, 100, 100);
        EXPECT_EQ(b.Pixel(25, 25), expected[i].first) << "tick " << i;
        EXPECT_EQ(b.Pixel(75, 75), expected[i].second) << "tick " << i;
        EXPECT_EQ(p.CurrentFrame(), std::min<uint32_t>(static_cast<uint32_t>(i), 1)) << "tick " << i;
        p.Advance();
    }
}

// Movies other programs wrote, drawn at their stage size and set against those programs'
// pictures of the same frames: the mean difference of a colour channel, with the
// pictures' transparent parts over white as the movies' background is.
TEST(FrameRenderer, ThirdPartyMoviesLookAsTheirWritersDrewThem) {
    KV_REQUIRE_MOVIE_FIXTURES();
    // the drawings differ where anti-aliasing and glyph hinting differ: most in text
    const std::map<std::string, double> limits = {
        {"testsrc.swf", 0.5}, {"red.swf", 0.5}, {"blue.swf", 0.5}, {"hd.swf", 0.5},
        {"colors.swf", 0.5}, {"transforms.swf", 2}, {"clip.swf", 5}, {"paint.swf", 5},
        {"linestyles.swf", 6}, {"fonts.swf", 15}, {"shapes.swf", 24}, {"shapes-zws.swf", 24},
    };
    for (const ThirdPartyMovie& m : ThirdPartyMovie::All()) {
        SCOPED_TRACE(m.Name);
        ASSERT_TRUE(limits.count(m.Name)) << "a movie without a limit";
        MoviePlayer p(std::make_shared<kv::movies::Movie>(kv::movies::ReadMovieFile(m.File())));
        FrameRenderer r;
        Bitmap b(m.Width, m.Height);
        for (int frame = 1; frame <= m.References; ++frame) {
            r.Render(p, b, Rect{0, 0, m.Width, m.Height});
            const Bitmap ref = m.Reference(frame);
            ASSERT_EQ(ref.Width(), m.Width);
            ASSERT_EQ(ref.Height(), m.Height);
            double sum = 0;
            for (int y = 0; y < m.Height; ++y)
                for (int x = 0; x < m.Width; ++x) {
                    const uint32_t ours = b.Pixel(x, y), theirs = ref.Pixel(x, y);
                    const int alpha = static_cast<int>(theirs >> 24);
                    for (int shift = 0; shift < 24; shift += 8) {
                        const int over = (static_cast<int>((theirs >> shift) & 255) * alpha + 255 * (255 - alpha)) / 255;
                        sum += std::abs(static_cast<int>((ours >> shift) & 255) - over);
                    }
                }
            EXPECT_LT(sum / (3.0 * m.Width * m.Height), limits.at(m.Name)) << "frame " << frame;
            EXPECT_EQ(p.CurrentFrame(), static_cast<uint32_t>(frame - 1));
            p.Advance();
        }
        EXPECT_TRUE(r.Messages().empty());
    }
}

}  // namespace
