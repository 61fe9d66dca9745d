// Filters: reading them from placements and buttons, their pixels, and the filters a
// script's filter objects stand for.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ScriptFixtures.h"
#include "SwfWriter.h"
#include "graphics/Bitmap.h"
#include "movies/Filters.h"
#include "movies/FrameRenderer.h"
#include "movies/Movie.h"
#include "movies/script/Vm.h"

using kv::Bitmap;
using kv::Rect;
using kv::movies::Filter;
using kv::movies::FilterKind;
using kv::movies::FilterList;
using kv::movies::PlaceCommand;
using kv::movies::Rgba;
using kv::test::swf::Bytes;
namespace swf = kv::test::swf;

namespace {

kv::movies::Movie Read(const Bytes& file) { return kv::movies::ReadMovie(file, "test.swf"); }

std::vector<PlaceCommand> Places(const kv::movies::Frame& frame) {
    std::vector<PlaceCommand> out;
    for (const auto& c : frame.Commands)
        if (auto* p = std::get_if<PlaceCommand>(&c)) out.push_back(*p);
    return out;
}

// ---- reading -------------------------------------------------------------------------------

TEST(FilterReader, PlaceObject3KeepsItsFieldsAndItsClipActions) {
    swf::Asm onLoad;
    onLoad.Trace("loaded");
    const Bytes filters = swf::FilterList(
        {swf::DropShadowFilter({0, 0, 255, 128}, 6, 3, 1.5, 7, 2, 0x80 | 0x40 | 3),
         swf::ColorMatrixFilter({0, 0, 1, 0, 0, 0, 1, 0, 0, 10, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0}),
         swf::GradientGlowFilter({{255, 0, 0, 255}, {0, 0, 255, 0}}, {0, 255}, 5, 0x20 | 0x10 | 2)});
    const std::vector<Bytes> tags = {
        swf::Sprite(1, 1, {swf::ShowFrame(), swf::EndTag()}),
        swf::Place3({.Depth = 1, .Id = 1, .Name = "mc"},
                    {.Filters = filters, .BlendMode = 3, .CacheAsBitmap = 1, .Visible = 0,
                     .Background = swf::Color{1, 2, 3, 4}, .ClipActions = swf::ClipActions({{1, onLoad.Body()}})}),
        swf::ShowFrame(), swf::EndTag()};
    const auto movie = kv::test::script::ScriptMovie(tags, 8);
    ASSERT_FALSE(movie->Fault) << *movie->Fault;
    const auto places = Places(movie->Main.Frames[0]);
    ASSERT_EQ(places.size(), 1u);
    const PlaceCommand& p = places[0];
    EXPECT_EQ(p.BlendMode, 3);
    EXPECT_EQ(p.CacheAsBitmap, true);
    EXPECT_EQ(p.Visible, false);
    EXPECT_EQ(p.OpaqueBackground, (Rgba{1, 2, 3, 4}));
    ASSERT_TRUE(p.ClipActions);
    EXPECT_EQ(p.ClipActions->size(), 1u);
    ASSERT_TRUE(p.Filters);
    ASSERT_EQ(p.Filters->size(), 3u);
    const Filter& shadow = (*p.Filters)[0];
    EXPECT_EQ(shadow.Kind, FilterKind::DropShadow);
    EXPECT_EQ(shadow.Color, (Rgba{0, 0, 255, 128}));
    EXPECT_EQ((std::tuple{shadow.BlurX, shadow.BlurY, shadow.Angle, shadow.Distance, shadow.Strength}),
              (std::tuple{6.f, 3.f, 1.5f, 7.f, 2.f}));
    EXPECT_EQ((std::tuple{shadow.Inner, shadow.Knockout, shadow.CompositeSource, shadow.Passes}),
              (std::tuple{true, true, false, 3}));
    EXPECT_EQ((*p.Filters)[1].Matrix[2], 1.f);
    EXPECT_EQ((*p.Filters)[1].Matrix[9], 10.f);
    const Filter& glow = (*p.Filters)[2];
    EXPECT_EQ(glow.GradientColors.size(), 2u);
    EXPECT_EQ(glow.GradientRatios, (std::vector<uint8_t>{0, 255}));
    EXPECT_EQ((std::tuple{glow.OnTop, glow.CompositeSource, glow.Passes}), (std::tuple{true, true, 2}));
    EXPECT_TRUE(movie->NotPlayed.empty()) << "placements' filters and blend modes are drawn";

    // The handler after the filter list runs.
    kv::test::script::ScriptPlayer player(tags, 8);
    EXPECT_EQ(player.Traces, kv::test::script::Lines({"loaded"}));
}

TEST(FilterReader, DamagedFilterDataIsAFaultOfTheTag) {
    struct Case {
        const char* What;
        Bytes Filters;
    };
    const Case cases[] = {
        {"unknown kind", swf::BitWriter().U8(1).U8(9).U32(0).Data()},
        {"cut short", swf::BitWriter().U8(1).U8(0).U8(0).Data()},
        {"convolution larger than its record", swf::BitWriter().U8(1).U8(5).U8(15).U8(15).U32(0).U32(0).Data()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        const auto movie = Read(swf::Movie({swf::Place3({.Depth = 1, .Id = 1}, {.Filters = c.Filters}),
                                            swf::ShowFrame(), swf::EndTag()}));
        ASSERT_TRUE(movie.Fault);
        EXPECT_NE(movie.Fault->find("tag 70"), std::string::npos) << *movie.Fault;
    }
}

TEST(FilterReader, ButtonRecordsKeepFiltersAndBlendMode) {
    swf::BitWriter b;
    b.U16(8).U8(0).U16(0);
    b.U8(0x01 | 0x10 | 0x20).U16(3).U16(2).Translate(0, 0).ColorTransform({}, {});
    b.Append(swf::FilterList({swf::BlurFilter(10, 20, 2)})).U8(12);
    b.U8(0x01).U16(4).U16(3).Translate(0, 0).ColorTransform({}, {});
    b.U8(0).U8(0);
    const auto movie = Read(swf::Movie({swf::Tag(swf::kDefineButton2, b.Data()), swf::ShowFrame()}));
    ASSERT_FALSE(movie.Fault) << *movie.Fault;
    const kv::movies::Button* button = nullptr;
    for (const auto& c : movie.Main.Frames[0].Commands)
        if (auto* d = std::get_if<kv::movies::DefineCommand>(&c); d && d->Id == 8)
            button = &std::get<kv::movies::Button>(d->Body->Body);
    ASSERT_TRUE(button);
    ASSERT_EQ(button->UpRecords.size(), 2u);
    const auto& r = button->UpRecords[0];
    ASSERT_TRUE(r.Filters);
    ASSERT_EQ(r.Filters->size(), 1u);
    EXPECT_EQ((std::tuple{(*r.Filters)[0].Kind, (*r.Filters)[0].BlurX, (*r.Filters)[0].BlurY, (*r.Filters)[0].Passes}),
              (std::tuple{FilterKind::Blur, 10.f, 20.f, 2}));
    EXPECT_EQ(r.BlendMode, 12);
    EXPECT_FALSE(button->UpRecords[1].Filters);
    EXPECT_FALSE(button->UpRecords[1].BlendMode);
    EXPECT_TRUE(movie.NotPlayed.empty()) << "button states are drawn with their filters and blend modes";
}

TEST(FilterPixels, ButtonStatesDrawnWithTheirShadowAndBlendMode) {
    // a 100-pixel blue square under two buttons: one whose state (a 100-pixel red square)
    // casts a green shadow 20 pixels to the right, one whose red state is drawn in
    // difference mode over the blue
    auto button = [](uint16_t id, const Bytes& looks, uint8_t lookFlags) {
        swf::BitWriter b;
        b.U16(id).U8(0).U16(0);
        b.U8(0x01 | lookFlags).U16(1).U16(1).Translate(0, 0).ColorTransform({}, {});
        b.Append(looks);
        return swf::Tag(swf::kDefineButton2, b.U8(0).Data());
    };
    const Bytes shadow = swf::FilterList({swf::DropShadowFilter({0, 255, 0, 255}, 0, 0, 0, 20, 1, 0x20 | 1)});
    const std::vector<Bytes> tags = {
        swf::Square(1, swf::Solid({255, 0, 0, 255})),
        swf::Square(2, swf::Solid({0, 0, 255, 255})),
        button(3, shadow, 0x10),
        button(4, swf::BitWriter().U8(7).Data(), 0x20),
        swf::Place({.Depth = 1, .Id = 2, .Matrix = swf::BitWriter().Translate(6000, 0).Data()}),
        swf::Place({.Depth = 2, .Id = 3}),
        swf::Place({.Depth = 3, .Id = 4, .Matrix = swf::BitWriter().Translate(6000, 0).Data()}),
        swf::ShowFrame(), swf::EndTag()};
    kv::test::script::ScriptPlayer player(tags, 8);
    kv::movies::FrameRenderer renderer;
    Bitmap b(550, 400);
    renderer.Render(*player.Player, b, Rect{0, 0, 550, 400}, Rgba{255, 255, 255, 255});
    EXPECT_EQ(b.Pixel(50, 50), 0xFFFF0000u) << "the state over its shadow";
    EXPECT_EQ(b.Pixel(110, 50), 0xFF00FF00u) << "the shadow past the state";
    EXPECT_EQ(b.Pixel(130, 50), 0xFFFFFFFFu) << "past the shadow";
    EXPECT_EQ(b.Pixel(350, 50), 0xFFFF00FFu) << "red differing from blue";
}

// ---- pixels --------------------------------------------------------------------------------

// A layer with an opaque square of `colour` (0xAARRGGBB) over [from, to) both ways.
Bitmap Square(int size, int from, int to, uint32_t colour) {
    Bitmap b(size, size);
    for (int y = from; y < to; ++y)
        for (int x = from; x < to; ++x) b.SetPixel(x, y, colour);
    return b;
}

Filter Blur(float blur, int passes) {
    Filter f;
    f.Kind = FilterKind::Blur;
    f.BlurX = f.BlurY = blur;
    f.Passes = passes;
    return f;
}

TEST(FilterPixels, BlurredEdgeRampsAndReach) {
    // A box 4 pixels wide: three whole taps and two half ones.
    Bitmap b = Square(40, 10, 30, 0xFFFFFFFF);
    kv::movies::ApplyFilters(b, Rect{-10, -10, 100, 100}, {Blur(4, 1)}, 1);  // the area reaches past the layer
    std::vector<uint32_t> row;
    for (int x = 6; x <= 13; ++x) row.push_back(b.Pixel(x, 20) >> 24);
    EXPECT_EQ(row, (std::vector<uint32_t>{0, 0, 32, 96, 159, 223, 255, 255}));
    EXPECT_EQ(b.Pixel(9, 20), 0x60606060u);  // premultiplied white stays grey-on-alpha
    // The far edge mirrors the near one.
    EXPECT_EQ(b.Pixel(30, 20) >> 24, 96u);

    EXPECT_EQ(kv::movies::FilterReach({Blur(4, 1)}, 1).Left, 2);
    EXPECT_EQ(kv::movies::FilterReach({Blur(4, 3)}, 1).Bottom, 6);
    EXPECT_EQ(kv::movies::FilterReach({Blur(4, 1)}, 2).Right, 4);
    EXPECT_EQ(kv::movies::FilterReach({Blur(4, 1), Blur(4, 1)}, 1).Top, 4);  // one after the other
}

Filter Shadow(float distance, float angle) {
    Filter f;
    f.Kind = FilterKind::DropShadow;
    f.Color = {0, 0, 255, 255};
    f.BlurX = f.BlurY = 0;
    f.Distance = distance;
    f.Angle = angle;
    return f;
}

TEST(FilterPixels, DropShadowOffsetColourAndModes) {
    const uint32_t red = 0xFFFF0000, blue = 0xFF0000FF;
    struct Case {
        const char* What;
        Filter F;
        uint32_t Object, Overlap, ShadowOnly, Outside;  // at (12,15), (17,15), (22,15), (9,15)
    };
    Filter right = Shadow(5, 0);
    Filter knockout = right;
    knockout.Knockout = true;
    Filter hidden = right;
    hidden.CompositeSource = false;
    Filter weak = right;
    weak.Strength = 0.5f;
    Filter down = Shadow(5, 3.14159265f / 2);
    const Case cases[] = {
        {"to the right", right, red, red, blue, 0},
        {"knockout", knockout, 0, 0, blue, 0},
        {"hidden object", hidden, 0, blue, blue, 0},
        {"half strength", weak, red, red, 0x80000080, 0},
        {"downwards", down, red, red, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        Bitmap b = Square(40, 10, 20, red);
        kv::movies::ApplyFilters(b, Rect{0, 0, 40, 40}, {c.F}, 1);
        EXPECT_EQ(b.Pixel(12, 15), c.Object);
        EXPECT_EQ(b.Pixel(17, 15), c.Overlap);
        EXPECT_EQ(b.Pixel(22, 15), c.ShadowOnly);
        EXPECT_EQ(b.Pixel(9, 15), c.Outside);
    }
    Bitmap b = Square(40, 10, 20, red);
    kv::movies::ApplyFilters(b, Rect{0, 0, 40, 40}, {down}, 1);
    EXPECT_EQ(b.Pixel(15, 22), blue);
    EXPECT_EQ(kv::movies::FilterReach({down}, 1).Bottom, 5);
    EXPECT_EQ(kv::movies::FilterReach({down}, 1).Top, 0);
}

TEST(FilterPixels, GlowReachesAsFarAsFilterReachSays) {
    Filter glow;
    glow.Kind = FilterKind::Glow;
    glow.Color = {0, 255, 0, 255};
    glow.BlurX = glow.BlurY = 8;
    const Rect reach = kv::movies::FilterReach({glow}, 1);
    EXPECT_EQ(reach.Left, 4);
    Bitmap b = Square(60, 20, 40, 0xFFFF0000);
    kv::movies::ApplyFilters(b, Rect{0, 0, 60, 60}, {glow}, 1);
    EXPECT_GT(b.Pixel(20 - reach.Left, 30) >> 24, 0u);
    EXPECT_EQ(b.Pixel(20 - reach.Left - 1, 30), 0u);
    EXPECT_EQ(b.Pixel(25, 30), 0xFFFF0000u);  // the object stays on top
    const uint32_t edge = b.Pixel(18, 30);
    EXPECT_EQ(edge & 0xFF00FF, 0u);  // green only
}

TEST(FilterPixels, ColourMatrixWorksOnStraightColours) {
    Filter m;
    m.Kind = FilterKind::ColorMatrix;
    // red <- blue, green <- green + 10, blue <- red, alpha halved
    m.Matrix = {0, 0, 1, 0, 0, 0, 1, 0, 0, 10, 1, 0, 0, 0, 0, 0, 0, 0, 0.5f, 0};
    Bitmap b(2, 1);
    b.SetPixel(0, 0, 0xFFC86432);  // R 200, G 100, B 50
    b.SetPixel(1, 0, 0x80643219);  // the same colour at half alpha, premultiplied
    kv::movies::ApplyFilters(b, Rect{0, 0, 2, 1}, {m}, 1);
    EXPECT_EQ(b.Pixel(0, 0), 0x80193764u);  // R 50, G 110, B 200 at alpha 128
    EXPECT_EQ(b.Pixel(1, 0), 0x400D1C32u);  // the same straight colour at alpha 64
}

TEST(FilterPixels, ConvolutionSharpensWithEdgeColour) {
    Filter c;
    c.Kind = FilterKind::Convolution;
    c.MatrixX = 3, c.MatrixY = 1;
    c.Kernel = {1, 0, 1};
    c.Divisor = 2;
    c.PreserveAlpha = false;
    c.Clamp = false;
    c.ClampColor = {0, 0, 0, 0};
    Bitmap b(3, 1);
    for (int x = 0; x < 3; ++x) b.SetPixel(x, 0, 0xFF000000u | (x * 100u) << 16);  // red 0, 100, 200
    kv::movies::ApplyFilters(b, Rect{0, 0, 3, 1}, {c}, 1);
    EXPECT_EQ(b.Pixel(1, 0), 0xFF640000u);  // (0 + 200) / 2
    EXPECT_EQ(b.Pixel(0, 0) >> 24, 0x80u);   // its left neighbour is the transparent edge colour
}

// ---- script filter objects ---------------------------------------------------------------------

TEST(FilterScript, ObjectsBecomeFiltersAndBack) {
    kv::script::NullHost host;
    kv::script::Vm vm{8, host};
    const kv::script::Value cls =
        vm.GetMember(vm.GetMember(vm.Global->Get(vm, "flash"), "filters"), "DropShadowFilter");
    const std::vector<kv::script::Value> args = {10, 90, 0x0000FF, 0.5, 2, 2, 1, 2, false, true, true};
    const kv::script::Value shadow = vm.Construct(cls, args);
    const kv::script::Value list(vm.NewArray({shadow, kv::script::Value(1)}));
    const FilterList filters = kv::movies::FiltersFromScript(vm, list);
    ASSERT_EQ(filters.size(), 1u);
    const Filter& f = filters[0];
    EXPECT_EQ(f.Kind, FilterKind::DropShadow);
    EXPECT_NEAR(f.Angle, 3.14159265f / 2, 1e-6);
    EXPECT_EQ(f.Color, (Rgba{0, 0, 255, 128}));
    EXPECT_EQ((std::tuple{f.Distance, f.Passes, f.Knockout, f.CompositeSource}), (std::tuple{10.f, 2, true, false}));

    const kv::script::Value back = kv::movies::FiltersToScript(vm, filters);
    const kv::script::Value first = vm.GetMember(back, "0");
    EXPECT_TRUE(vm.InstanceOf(first, cls.AsObject()));
    EXPECT_EQ(vm.ToString(vm.GetMember(first, "angle")).Text(), "90");
    EXPECT_EQ(vm.ToString(vm.GetMember(first, "hideObject")).Text(), "true");
}

}  // namespace
