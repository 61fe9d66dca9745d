#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CpuTime.h"
#include "SwfWriter.h"
#include "ThirdPartyMovies.h"
#include "common/Error.h"
#include "graphics/Jpeg.h"
#include "movies/Movie.h"
#include "movies/MovieBitmaps.h"
#include "movies/MovieUnpack.h"

namespace swf = kv::test::swf;
using kv::movies::BitmapData;
using kv::movies::DefineCommand;
using kv::movies::Frame;
using kv::movies::PlaceCommand;
using kv::movies::Rgba;
using swf::BitWriter;
using swf::Bytes;
using swf::ShapeRecords;

namespace {

kv::movies::Movie Read(const Bytes& file) { return kv::movies::ReadMovie(file, "test.swf"); }

void ExpectReadError(const Bytes& file, const std::string& message) {
    try {
        Read(file);
        ADD_FAILURE() << "no error";
    } catch (const kv::Error& e) {
        EXPECT_EQ(std::string(e.what()), message);
    }
}

// The character a frame defines under `id` (the last definition in that frame).
template <typename T>
const T& Defined(const Frame& frame, uint16_t id) {
    const DefineCommand* found = nullptr;
    for (const auto& c : frame.Commands)
        if (auto* d = std::get_if<DefineCommand>(&c); d && d->Id == id) found = d;
    if (!found || !found->Body) throw std::runtime_error("no definition of " + std::to_string(id));
    return std::get<T>(found->Body->Body);
}

template <typename T>
std::vector<T> CommandsOf(const Frame& frame) {
    std::vector<T> out;
    for (const auto& c : frame.Commands)
        if (auto* x = std::get_if<T>(&c)) out.push_back(*x);
    return out;
}

const swf::Color kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 128};

// ---- header and frames -----------------------------------------------------------------

TEST(MovieReader, CountsTheFramesItReadsInEveryPacking) {
    const Bytes square = swf::Square(1, swf::Solid(kRed));
    const Bytes place = swf::Place({.Depth = 1, .Id = 1});
    struct Case {
        const char* what;
        std::vector<Bytes> tags;
        uint16_t declared;
        uint32_t frames;
    };
    const Case cases[] = {
        {"declared 0 (as ffmpeg writes)", {square, place, swf::ShowFrame(), swf::ShowFrame(), swf::EndTag()}, 0, 2},
        {"declared too many", {square, place, swf::ShowFrame(), swf::EndTag()}, 9, 1},
        {"a last frame without ShowFrame before End",
         {square, swf::ShowFrame(), place, swf::EndTag()}, 1, 2},
        {"a last frame without ShowFrame and without End", {square, swf::ShowFrame(), place}, 2, 2},
        {"nothing after the last ShowFrame", {square, swf::ShowFrame(), swf::EndTag(), place}, 1, 1},
        {"no tags", {}, 1, 0},
    };
    for (const Case& c : cases) {
        for (char packing : {'F', 'C', 'Z'}) {
            SCOPED_TRACE(std::string(c.what) + " " + packing);
            const auto movie = Read(swf::Movie(c.tags, {.Packing = packing, .Version = 9, .Width = 6400, .Height = 4800,
                                                        .FrameRate = 0x0C80, .DeclaredFrames = c.declared}));
            EXPECT_FALSE(movie.Fault) << *movie.Fault;
            EXPECT_EQ(movie.FrameCount(), c.frames);
            EXPECT_EQ(movie.DeclaredFrameCount, c.declared);
            EXPECT_EQ(movie.Version, 9);
            EXPECT_EQ(movie.Packing, packing == 'F'   ? kv::movies::Compression::None
                                     : packing == 'C' ? kv::movies::Compression::Zlib
                                                      : kv::movies::Compression::Lzma);
            EXPECT_EQ(movie.Stage, (kv::movies::TwipsRect{0, 6400, 0, 4800}));
            EXPECT_EQ(movie.FrameRate, 0x0C80);
        }
    }
}

TEST(MovieReader, BackgroundLabelsAndUnknownTagsAreRead) {
    const auto movie = Read(swf::Movie({swf::Tag(777, Bytes(70, 1)), swf::Background({1, 2, 3}), swf::FrameLabel("intro"),
                                        swf::Tag(500, {}, true), swf::ShowFrame(), swf::Background({4, 5, 6}),
                                        swf::ShowFrame(), swf::EndTag()}));
    ASSERT_EQ(movie.FrameCount(), 2u);
    EXPECT_FALSE(movie.Fault);
    EXPECT_EQ(movie.Background, (Rgba{1, 2, 3, 255}));
    EXPECT_EQ(movie.Main.Frames[0].Label, "intro");
    EXPECT_FALSE(movie.Main.Frames[1].Label);
    ASSERT_EQ(CommandsOf<kv::movies::BackgroundCommand>(movie.Main.Frames[1]).size(), 1u);
    EXPECT_EQ(CommandsOf<kv::movies::BackgroundCommand>(movie.Main.Frames[1])[0].Color, (Rgba{4, 5, 6, 255}));
}

TEST(MovieReader, UnreadableHeadersRaiseErrors) {
    const Bytes good = swf::Movie({swf::ShowFrame()});
    const Bytes zlib = swf::Movie({swf::ShowFrame()}, {.Packing = 'C'});
    Bytes badZlib = zlib;
    badZlib[8] = 0;
    Bytes negative = swf::Movie({}, {.Width = -40});
    Bytes badBlock = zlib;
    badBlock[10] = 0x07;  // the first deflate block: final, of the reserved type
    Bytes lowerCase = good;
    lowerCase[0] = 'f', lowerCase[1] = 'w', lowerCase[2] = 's';
    const Bytes lzma = swf::Movie({swf::ShowFrame()}, {.Packing = 'Z'});
    Bytes badProperties = lzma;
    badProperties[12] = 0xFF;  // lc/lp/pb beyond their range
    // 31-bit fields: the frame size needs 17 bytes, the file has fewer.
    Bytes bigRect = good;
    bigRect[8] = 31 << 3;
    bigRect.resize(20);
    struct Case {
        const char* what;
        Bytes file;
        std::string message;
    };
    const Case cases[] = {
        {"empty", {}, "Unsupported movie format in test.swf: not a Flash movie"},
        {"a picture", {0xFF, 0xD8, 0xFF, 0xE0, 0, 0, 0, 0, 0}, "Unsupported movie format in test.swf: not a Flash movie"},
        {"lower-case signature", lowerCase, "Unsupported movie format in test.swf: not a Flash movie"},
        {"31-bit frame size cut short", bigRect, "Damaged movie file test.swf: it ends inside its frame size"},
        {"LZMA without its properties", Bytes(lzma.begin(), lzma.begin() + 14),
         "Damaged movie file test.swf: it ends inside its header"},
        {"LZMA with invalid properties", badProperties, "Damaged movie file test.swf: its compressed data is damaged"},
        {"LZMA stream cut short", Bytes(lzma.begin(), lzma.begin() + 19),
         "Damaged movie file test.swf: it ends inside its header"},
        {"bad deflate block", badBlock, "Damaged movie file test.swf: its compressed data is damaged"},
        {"zlib stream cut short", Bytes(zlib.begin(), zlib.begin() + 12),
         "Damaged movie file test.swf: it ends inside its frame size"},
        {"signature only", Bytes(good.begin(), good.begin() + 5), "Damaged movie file test.swf: it ends inside its header"},
        {"cut in the frame size", Bytes(good.begin(), good.begin() + 10),
         "Damaged movie file test.swf: it ends inside its frame size"},
        {"cut before the frame count", Bytes(good.begin(), good.begin() + good.size() - 3),
         "Damaged movie file test.swf: it ends inside its header"},
        {"damaged zlib", badZlib, "Damaged movie file test.swf: its compressed data is damaged"},
        {"negative frame size", negative, "Damaged movie file test.swf: its frame size is negative"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectReadError(c.file, c.message);
    }
}

// The header's fields as written: the version byte, a frame size off the origin or empty,
// an 8.8 frame rate with a fraction; the tags that follow may be cut or short.
TEST(MovieReader, HeaderFieldsAsWritten) {
    struct Case {
        const char* what;
        Bytes file;
        uint8_t version;
        kv::movies::TwipsRect stage;
        uint16_t rate;
        bool fault;
    };
    auto withStage = [](int32_t xMin, int32_t xMax, int32_t yMin, int32_t yMax) {
        return BitWriter().U8('F').U8('W').U8('S').U8(6).U32(0).Rect(xMin, xMax, yMin, yMax).U16(0x1DF8).U16(1).Data();
    };
    Bytes halfATag = swf::Movie({swf::ShowFrame()}, {.Version = 4, .FrameRate = 0});
    halfATag.resize(halfATag.size() - 1);
    const Case cases[] = {
        {"offset frame", withStage(-200, 6419, -20, 4780), 6, {-200, 6419, -20, 4780}, 0x1DF8, false},
        {"empty frame size", withStage(0, 0, 0, 0), 6, {0, 0, 0, 0}, 0x1DF8, false},
        {"rate 0, version 4, half a tag header", halfATag, 4, {0, 11000, 0, 8000}, 0, true},
        {"short colour tag", swf::Movie({swf::Tag(9, {1, 2}), swf::ShowFrame()}, {.Version = 30, .FrameRate = 0x0C00}),
         30, {0, 11000, 0, 8000}, 0x0C00, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto movie = Read(c.file);
        EXPECT_EQ(movie.Version, c.version);
        EXPECT_EQ(movie.Stage, c.stage);
        EXPECT_EQ(movie.FrameRate, c.rate);
        EXPECT_EQ(movie.Fault.has_value(), c.fault);
        EXPECT_EQ(movie.FrameCount(), 0u);
        EXPECT_FALSE(movie.Background);
    }
}

// A movie cut anywhere after its header keeps the frames read before the cut and says
// what went wrong; nothing is read outside the file (the sanitizers watch).
TEST(MovieReader, TruncatedAndMalformedMoviesKeepTheFramesBefore) {
    const std::vector<Bytes> frame1 = {swf::Square(1, swf::Solid(kRed)), swf::Place({.Depth = 1, .Id = 1}),
                                       swf::ShowFrame()};
    const Bytes frame2 = swf::Concat({swf::Square(2, swf::Solid(kGreen)), swf::Place({.Depth = 2, .Id = 2}),
                                      swf::ShowFrame(), swf::EndTag()});
    std::vector<Bytes> all = frame1;
    all.push_back(frame2);
    const Bytes plain = swf::Movie(all);
    const size_t frame2At = swf::Movie(frame1).size();
    for (char packing : {'F', 'C', 'Z'}) {
        const Bytes file = swf::Movie(all, {.Packing = packing});
        const Bytes whole = swf::MovieBody(all);
        // Cut points in the uncompressed body: inside frame 2's first tag header, inside
        // its shape, just before its ShowFrame, between its ShowFrame and End (whole
        // frames, but short of the declared length).
        for (size_t cut : {frame2At + 1, frame2At + 10, plain.size() - 4, plain.size() - 2}) {
            SCOPED_TRACE(std::string(1, packing) + " cut at " + std::to_string(cut));
            Bytes cutFile;
            if (packing == 'F') {
                cutFile = Bytes(file.begin(), file.begin() + static_cast<ptrdiff_t>(cut));
            } else {
                // The compressed stream of the shortened body, declaring the full length.
                const Bytes body(whole.begin(), whole.begin() + static_cast<ptrdiff_t>(cut - 8));
                cutFile = Bytes(file.begin(), file.begin() + 8);
                const Bytes packed = packing == 'C' ? swf::Zlib(body) : swf::LzmaWithProperties(body);
                if (packing == 'Z') cutFile.insert(cutFile.end(), {0, 0, 0, 0});
                cutFile.insert(cutFile.end(), packed.begin(), packed.end());
            }
            const auto movie = Read(cutFile);
            ASSERT_TRUE(movie.Fault);
            const uint32_t expected = cut == plain.size() - 2 ? 2 : 1;
            EXPECT_EQ(movie.FrameCount(), expected) << *movie.Fault;
        }
        // The compressed data itself cut short.
        if (packing != 'F') {
            SCOPED_TRACE(std::string(1, packing) + " compressed data cut");
            const auto movie = Read(Bytes(file.begin(), file.end() - 12));
            ASSERT_TRUE(movie.Fault);
            EXPECT_GE(movie.FrameCount(), 1u);
            EXPECT_LE(movie.FrameCount(), 2u);
        }
    }
    // A zlib stream without its checksum, after the End tag: the movie is whole.
    {
        const Bytes file = swf::Movie(all, {.Packing = 'C'});
        const auto movie = Read(Bytes(file.begin(), file.end() - 4));
        EXPECT_FALSE(movie.Fault) << *movie.Fault;
        EXPECT_EQ(movie.FrameCount(), 2u);
    }
    // A damaged tag body stops the reading there.
    ShapeRecords bad(1, 0);
    bad.Fill1(1).Line(100, 0).End();
    std::vector<Bytes> malformed = frame1;
    malformed.push_back(swf::DefineShape(3, 5, swf::FillStyles({Bytes{0x77}}), swf::LineStyles({}), bad));
    malformed.push_back(frame2);
    const auto movie = Read(swf::Movie(malformed));
    ASSERT_TRUE(movie.Fault);
    EXPECT_NE(movie.Fault->find("tag 32"), std::string::npos) << *movie.Fault;
    EXPECT_EQ(movie.FrameCount(), 1u);
    // A tag that claims more than the file holds.
    Bytes claims = swf::Movie(frame1);
    const Bytes huge = swf::BitWriter().U16(2u << 6 | 0x3F).U32(0xFFFFFFF0u).U16(1).Data();
    claims.insert(claims.end(), huge.begin(), huge.end());
    const auto big = Read(claims);
    ASSERT_TRUE(big.Fault);
    EXPECT_EQ(big.FrameCount(), 1u);
}

// ---- shapes ----------------------------------------------------------------------------

TEST(MovieReader, ShapesFlattenTheirStyleGroups) {
    ShapeRecords r(2, 1);
    r.Change(std::pair{100, 200}, {}, 2u, 1u).Line(300, 0).Line(0, -50).Line(-10, 20).Curve(10, 10, 20, -30);
    const Bytes group2 = swf::Concat({swf::FillStyles({swf::Solid(kBlue)}), swf::LineStyles({swf::Line(60, kGreen)})});
    r.NewStyles(group2, 1, 1, 1, 0, 1).Line(5, 5).Change(std::pair{-7, 8}, {}, {}, 0u).Line(1, 0).End();
    const Bytes tag = swf::DefineShape(3, 4, swf::FillStyles({swf::Solid(kRed), swf::Solid(kGreen)}),
                                       swf::LineStyles({swf::Line(20, kRed)}), r);
    const auto movie = Read(swf::Movie({tag, swf::ShowFrame()}));
    ASSERT_FALSE(movie.Fault) << *movie.Fault;
    const auto& shape = Defined<kv::movies::Shape>(movie.Main.Frames[0], 4);
    EXPECT_EQ(shape.Bounds, (kv::movies::TwipsRect{0, 2000, 0, 2000}));
    ASSERT_EQ(shape.Fills.size(), 3u);
    EXPECT_EQ(shape.Fills[2].Color, (Rgba{0, 0, 255, 128}));
    ASSERT_EQ(shape.Lines.size(), 2u);
    EXPECT_EQ(shape.Lines[1].Width, 60);
    ASSERT_EQ(shape.Paths.size(), 3u);
    const auto& p0 = shape.Paths[0];
    EXPECT_EQ((std::tuple{p0.Fill0, p0.Fill1, p0.Line}), (std::tuple{0u, 2u, 1u}));
    EXPECT_EQ(p0.Start, (kv::movies::PointF{100, 200}));
    ASSERT_EQ(p0.Edges.size(), 4u);
    EXPECT_EQ(p0.Edges[0].To, (kv::movies::PointF{400, 200}));
    EXPECT_EQ(p0.Edges[1].To, (kv::movies::PointF{400, 150}));
    EXPECT_EQ(p0.Edges[2].To, (kv::movies::PointF{390, 170}));
    EXPECT_TRUE(p0.Edges[3].Curved);
    EXPECT_EQ(p0.Edges[3].Control, (kv::movies::PointF{400, 180}));
    EXPECT_EQ(p0.Edges[3].To, (kv::movies::PointF{420, 150}));
    // The new group's styles: fill 1 of group 2 is fill 3, its line 1 is line 2.
    const auto& p1 = shape.Paths[1];
    EXPECT_EQ((std::tuple{p1.Fill0, p1.Fill1, p1.Line}), (std::tuple{3u, 0u, 2u}));
    EXPECT_EQ(p1.Start, (kv::movies::PointF{420, 150}));
    const auto& p2 = shape.Paths[2];
    EXPECT_EQ((std::tuple{p2.Fill0, p2.Fill1, p2.Line}), (std::tuple{3u, 0u, 0u}));
    EXPECT_EQ(p2.Start, (kv::movies::PointF{-7, 8}));
    EXPECT_EQ(p2.Edges[0].To, (kv::movies::PointF{-6, 8}));
}

TEST(MovieReader, ShapeColoursStylesAndFills) {
    // DefineShape (RGB colours), a style number beyond the list, and a line's colour.
    ShapeRecords r1(2, 1);
    r1.Change(std::pair{0, 0}, 3u, 1u, 1u).Line(10, 0).End();
    const auto m1 = Read(swf::Movie({swf::DefineShape(1, 1, swf::FillStyles({swf::Solid(kBlue, false)}),
                                                      swf::LineStyles({swf::Line(40, kBlue, false)}), r1)}));
    const auto& s1 = Defined<kv::movies::Shape>(m1.Main.Frames[0], 1);
    EXPECT_EQ(s1.Fills[0].Color, (Rgba{0, 0, 255, 255}));
    EXPECT_EQ(s1.Lines[0].Color, (Rgba{0, 0, 255, 255}));
    EXPECT_EQ(s1.Paths[0].Fill0, 0u);  // style 3 does not exist
    EXPECT_EQ(s1.Paths[0].Fill1, 1u);

    // DefineShape4: line caps, joins, miter limit and a gradient line; focal gradients.
    const Bytes gradientMatrix = BitWriter().Matrix(0.5, 0, 0, 0.25, 100, -100).Data();
    const Bytes focal = swf::Gradient(0x13, gradientMatrix, {{0, kRed}, {128, kGreen}, {255, kBlue}}, true, 1, 1, -128);
    const Bytes lines = swf::LineStyles({swf::Line2(100, kRed, 1, 2, 2, 0x0280),
                                         swf::Line2(30, {}, 2, 1, 0, 0, swf::Gradient(0x10, gradientMatrix, {{0, kRed}})),
                                         swf::Line2(30, {}, 0, 0, 0, 0, swf::Solid(kGreen), true)});
    ShapeRecords r4(1, 2);
    r4.Change(std::pair{0, 0}, 1u, {}, 1u).Line(10, 10).End();
    const auto m4 = Read(swf::Movie({swf::DefineShape(4, 2, swf::FillStyles({focal}), lines, r4)}));
    ASSERT_FALSE(m4.Fault) << *m4.Fault;
    const auto& s4 = Defined<kv::movies::Shape>(m4.Main.Frames[0], 2);
    const auto& f = s4.Fills[0];
    EXPECT_EQ(f.Kind, kv::movies::FillKind::FocalGradient);
    EXPECT_EQ(f.FillMatrix, (kv::movies::Matrix{0.5f, 0, 0, 0.25f, 100, -100}));
    EXPECT_EQ(f.Gradients.SpreadMode, kv::movies::Gradient::Spread::Reflect);
    EXPECT_EQ(f.Gradients.InterpolationMode, kv::movies::Gradient::Interpolation::LinearRgb);
    EXPECT_FLOAT_EQ(f.Gradients.FocalPoint, -0.5f);
    ASSERT_EQ(f.Gradients.Stops.size(), 3u);
    EXPECT_EQ(f.Gradients.Stops[2], (kv::movies::GradientStop{255, {0, 0, 255, 128}}));
    using Cap = kv::movies::LineStyle::Cap;
    using Join = kv::movies::LineStyle::Join;
    const auto& l0 = s4.Lines[0];
    EXPECT_EQ((std::tuple{l0.StartCap, l0.JoinStyle, l0.EndCap, l0.HasFill}),
              (std::tuple{Cap::None, Join::Miter, Cap::Square, false}));
    EXPECT_FLOAT_EQ(l0.MiterLimit, 2.5f);
    EXPECT_EQ(l0.Color, (Rgba{255, 0, 0, 255}));
    const auto& l1 = s4.Lines[1];
    EXPECT_EQ((std::tuple{l1.StartCap, l1.JoinStyle, l1.EndCap, l1.HasFill}),
              (std::tuple{Cap::Square, Join::Bevel, Cap::Round, true}));
    EXPECT_EQ(l1.Fill.Kind, kv::movies::FillKind::LinearGradient);
    // A solid line fill is the line's colour.
    EXPECT_FALSE(s4.Lines[2].HasFill);
    EXPECT_EQ(s4.Lines[2].Color, (Rgba{0, 255, 0, 255}));
    EXPECT_TRUE(s4.Lines[2].NoClose);

    // Bitmap fill kinds: repeating or clipped, smoothed or nearest (nearest from version 8).
    for (uint8_t version : {7, 8}) {
        std::vector<Bytes> fills;
        for (uint8_t kind = 0x40; kind <= 0x43; ++kind)
            fills.push_back(swf::BitmapFill(kind, 9, BitWriter().Matrix(20, 0, 0, 20, 0, 0).Data()));
        ShapeRecords r(3, 0);
        r.Fill1(1).Line(5, 0).End();
        const auto m = Read(swf::Movie({swf::DefineShape(3, 3, swf::FillStyles(fills), swf::LineStyles({}), r)},
                                       {.Version = version}));
        const auto& s = Defined<kv::movies::Shape>(m.Main.Frames[0], 3);
        ASSERT_EQ(s.Fills.size(), 4u);
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(i + 10 * version);
            EXPECT_EQ(s.Fills[i].Kind, kv::movies::FillKind::Bitmap);
            EXPECT_EQ(s.Fills[i].BitmapId, 9);
            EXPECT_EQ(s.Fills[i].FillMatrix, (kv::movies::Matrix{20, 0, 0, 20, 0, 0}));
            EXPECT_EQ(s.Fills[i].Repeat, i % 2 == 0);
            EXPECT_EQ(s.Fills[i].Smooth, version < 8 || i < 2);
        }
    }
}

// Start and end edges pair one by one; a straight edge paired with a curve becomes a
// curve through its middle.
TEST(MovieReader, MorphShapesPairTheirEdges) {
    for (int kind : {1, 2}) {
        SCOPED_TRACE(kind);
        BitWriter w;
        w.U16(7).Rect(0, 100, 0, 100).Rect(0, 300, 0, 300);
        if (kind == 2) w.Rect(0, 100, 0, 100).Rect(0, 300, 0, 300).U8(0);
        BitWriter styles;
        styles.U8(1).U8(0x00).Rgba(kRed).Rgba({0, 0, 255, 0});  // one solid fill, red to clear blue
        if (kind == 1) {
            styles.U8(1).U16(20).U16(60).Rgba(kRed).Rgba(kGreen);
        } else {
            styles.U8(1).U16(20).U16(60).Bits(0, 2).Bits(0, 2).Flag(false).Bits(0, 3).Bits(0, 5).Flag(false).Bits(0, 2);
            styles.Rgba(kRed).Rgba(kGreen);
        }
        ShapeRecords start(1, 1);
        start.Change(std::pair{0, 0}, {}, 1u, 1u).Line(100, 0).Curve(0, 50, 0, 50).Line(-100, 0).End();
        ShapeRecords end(0, 0);
        end.Move(10, 20).Curve(100, 0, 100, 0).Line(0, 200).Line(-200, 0).End();
        const Bytes startBytes = swf::Concat({styles.Data(), start.Data()});
        w.U32(static_cast<uint32_t>(startBytes.size())).Append(startBytes).Append(end.Data());
        const auto movie = Read(swf::Movie({swf::Tag(kind == 1 ? swf::kDefineMorphShape : swf::kDefineMorphShape2,
                                                     w.Data()), swf::ShowFrame()}));
        ASSERT_FALSE(movie.Fault) << *movie.Fault;
        const auto& morph = Defined<kv::movies::MorphShape>(movie.Main.Frames[0], 7);
        ASSERT_EQ(morph.Start.Paths.size(), 1u);
        ASSERT_EQ(morph.End.Paths.size(), 1u);
        const auto& a = morph.Start.Paths[0];
        const auto& b = morph.End.Paths[0];
        EXPECT_EQ(a.Start, (kv::movies::PointF{0, 0}));
        EXPECT_EQ(b.Start, (kv::movies::PointF{10, 20}));
        EXPECT_EQ((std::tuple{b.Fill0, b.Fill1, b.Line}), (std::tuple{a.Fill0, a.Fill1, a.Line}));
        ASSERT_EQ(a.Edges.size(), 3u);
        ASSERT_EQ(b.Edges.size(), 3u);
        // Straight with curved: both curves, the straight one's control at its middle.
        EXPECT_TRUE(a.Edges[0].Curved && b.Edges[0].Curved);
        EXPECT_EQ(a.Edges[0].Control, (kv::movies::PointF{50, 0}));
        EXPECT_EQ(b.Edges[0].Control, (kv::movies::PointF{110, 20}));
        EXPECT_EQ(b.Edges[0].To, (kv::movies::PointF{210, 20}));
        EXPECT_TRUE(a.Edges[1].Curved && b.Edges[1].Curved);
        EXPECT_EQ(b.Edges[1].Control, (kv::movies::PointF{210, 120}));
        EXPECT_FALSE(a.Edges[2].Curved || b.Edges[2].Curved);

        const auto half = kv::movies::MorphAt(morph, 0.5f);
        EXPECT_EQ(half.Paths[0].Start, (kv::movies::PointF{5, 10}));
        EXPECT_EQ(half.Paths[0].Edges[0].Control, (kv::movies::PointF{80, 10}));
        EXPECT_EQ(half.Paths[0].Edges[2].To, (kv::movies::PointF{5, 160}));
        EXPECT_EQ(half.Fills[0].Color, (Rgba{128, 0, 128, 128}));
        EXPECT_EQ(half.Lines[0].Width, 40);
        EXPECT_EQ(half.Bounds, (kv::movies::TwipsRect{0, 200, 0, 200}));
        EXPECT_EQ(kv::movies::MorphAt(morph, 0), morph.Start);
        EXPECT_EQ(kv::movies::MorphAt(morph, 1), morph.End);
        EXPECT_EQ(kv::movies::MorphAt(morph, 7), morph.End);  // clamped
    }
}

// ---- fonts and text -----------------------------------------------------------------------

Bytes Glyph(int32_t size) {
    ShapeRecords g(1, 0);
    g.Change(std::pair{0, -size}, {}, 1u, {}).Line(size, 0).Line(0, size).Line(-size, 0).End();
    return g.Data();
}

TEST(MovieReader, FontsAndTextRecords) {
    // DefineFont with two glyphs, named and coded by DefineFontInfo.
    BitWriter font1;
    const Bytes g0 = Glyph(500), g1 = Glyph(700);
    font1.U16(1).U16(4).U16(static_cast<uint32_t>(4 + g0.size())).Append(g0).Append(g1);
    const Bytes info = BitWriter().U16(1).U8(5).Append({'S', 'e', 'r', 'i', 'f'}).U8(0x02 | 0x04).U8('A').U8('B').Data();
    // DefineFont3 with layout: wide offsets, wide codes.
    BitWriter font3;
    font3.U16(2).U8(0x80 | 0x08 | 0x04 | 0x01).U8(0).U8(4).Append({'S', 'a', 'n', 's'}).U16(2);
    const size_t tableSize = 4 * 3;
    font3.U32(static_cast<uint32_t>(tableSize)).U32(static_cast<uint32_t>(tableSize + g0.size()))
        .U32(static_cast<uint32_t>(tableSize + g0.size() + g1.size()));
    font3.Append(g0).Append(g1).U16(0x263A).U16('x').U16(18000).U16(4000).U16(500).U16(10240).U16(20000);
    font3.Rect(0, 1, 0, 1).Rect(0, 1, 0, 1).U16(0);
    // DefineText2: the record's font, colour and offsets carry over to the next record.
    BitWriter text;
    text.U16(3).Rect(0, 4000, -400, 400).Matrix(1, 0, 0, 1, 20, 40).U8(1).U8(12);
    text.U8(0x80 | 0x08 | 0x04 | 0x01 | 0x02).U16(1).Rgba(kBlue).U16(100).U16(static_cast<uint32_t>(-200) & 0xFFFF).U16(240);
    text.U8(2).Bits(0, 1).SignedBits(300, 12).Bits(1, 1).SignedBits(-20, 12);
    text.U8(0x80 | 0x02).U16(500).U8(1).Bits(1, 1).SignedBits(150, 12);
    text.U8(0);
    const auto movie = Read(swf::Movie({swf::Tag(swf::kDefineFont, font1.Data()),
                                        swf::Tag(swf::kDefineFontInfo, info),
                                        swf::Tag(swf::kDefineFont3, font3.Data()),
                                        swf::Tag(swf::kDefineText2, text.Data()), swf::ShowFrame()}));
    ASSERT_FALSE(movie.Fault) << *movie.Fault;
    const Frame& frame = movie.Main.Frames[0];
    const auto& f1 = Defined<kv::movies::Font>(frame, 1);
    EXPECT_EQ(f1.Name, "Serif");
    EXPECT_TRUE(f1.Italic);
    EXPECT_TRUE(f1.Bold);
    EXPECT_EQ(f1.Codes, (std::vector<uint16_t>{'A', 'B'}));
    EXPECT_FLOAT_EQ(f1.EmSize, 1024);
    ASSERT_EQ(f1.Glyphs.size(), 2u);
    EXPECT_EQ(f1.Glyphs[1].Bounds, (kv::movies::TwipsRect{0, 700, -700, 0}));
    EXPECT_EQ(f1.Glyphs[1].Paths[0].Fill1, 1u);
    ASSERT_EQ(f1.Glyphs[1].Fills.size(), 1u);

    const auto& f3 = Defined<kv::movies::Font>(frame, 2);
    EXPECT_EQ(f3.Name, "Sans");
    EXPECT_FLOAT_EQ(f3.EmSize, 20480);
    EXPECT_TRUE(f3.Bold);
    EXPECT_FALSE(f3.Italic);
    EXPECT_EQ(f3.Codes, (std::vector<uint16_t>{0x263A, 'x'}));
    ASSERT_EQ(f3.Glyphs.size(), 2u);
    EXPECT_EQ(f3.Glyphs[0].Bounds, (kv::movies::TwipsRect{0, 500, -500, 0}));
    EXPECT_TRUE(f3.HasLayout);
    EXPECT_EQ((std::tuple{f3.Ascent, f3.Descent, f3.Leading}), (std::tuple{18000.f, 4000.f, 500.f}));
    EXPECT_EQ(f3.Advances, (std::vector<float>{10240, 20000}));

    const auto& t = Defined<kv::movies::Text>(frame, 3);
    EXPECT_EQ(t.TextMatrix, (kv::movies::Matrix{1, 0, 0, 1, 20, 40}));
    ASSERT_EQ(t.Records.size(), 2u);
    const auto& r0 = t.Records[0];
    EXPECT_EQ((std::tuple{r0.FontId, r0.X, r0.Y, r0.Height}), (std::tuple{uint16_t{1}, 100.f, -200.f, 240.f}));
    EXPECT_EQ(r0.Color, (Rgba{0, 0, 255, 128}));
    ASSERT_EQ(r0.Glyphs.size(), 2u);
    EXPECT_EQ((std::tuple{r0.Glyphs[1].Index, r0.Glyphs[1].Advance}), (std::tuple{1u, -20.f}));
    const auto& r1 = t.Records[1];
    EXPECT_EQ((std::tuple{r1.FontId, r1.X, r1.Y, r1.Height}), (std::tuple{uint16_t{1}, 380.f, 500.f, 240.f}));
    EXPECT_EQ(r1.Color, r0.Color);
}

TEST(MovieReader, EditTextFields) {
    struct Case {
        bool html, outlines;
        std::string text, expected;
    };
    const Case cases[] = {
        {true, true, "<p align=\"left\"><font face=\"A\">Tom &amp; Jerry&#33;</font></p><p>&lt;2&gt;<br/>x&#x263A;</p>",
         "Tom & Jerry!\n<2>\nx\u263A"},
        {false, false, "<b>kept &amp; as is</b>", "<b>kept &amp; as is</b>"},
    };
    for (const Case& c : cases) {
        BitWriter e;
        e.U16(5).Rect(0, 2000, 0, 400);
        e.U8(0x80 | 0x40 | 0x04 | 0x01).U8((c.html ? 0x02 : 0) | (c.outlines ? 0x01 : 0) | 0x20 | 0x08);
        e.U16(2).U16(360).Rgba(kGreen).U8(2).U16(40).U16(60).U16(80).U16(100).String("var").String(c.text);
        const auto movie = Read(swf::Movie({swf::Tag(swf::kDefineEditText, e.Data()), swf::ShowFrame()}));
        ASSERT_FALSE(movie.Fault) << *movie.Fault;
        const auto& t = Defined<kv::movies::EditText>(movie.Main.Frames[0], 5);
        EXPECT_EQ(t.InitialText, c.expected);
        EXPECT_EQ(t.VariableName, "var");
        EXPECT_TRUE(t.HasFont && t.WordWrap && !t.Multiline && t.Border);
        EXPECT_EQ((std::tuple{t.FontId, t.Height, t.Align}), (std::tuple{uint16_t{2}, 360.f, uint8_t{2}}));
        EXPECT_EQ((std::tuple{t.LeftMargin, t.RightMargin, t.Indent, t.Leading}), (std::tuple{40.f, 60.f, 80.f, 100.f}));
        EXPECT_EQ(t.Color, (Rgba{0, 255, 0, 255}));
        EXPECT_EQ(t.UseOutlines, c.outlines);
        EXPECT_EQ(movie.NotPlayed, c.outlines ? std::vector<std::string>{} : std::vector<std::string>{"device-font text"});
    }
}

// ---- buttons, places, sprites, definitions ---------------------------------------------------

TEST(MovieReader, ButtonsKeepTheirUpStateInDepthOrder) {
    BitWriter b2;
    b2.U16(8).U8(0).U16(0);
    b2.U8(0x01).U16(1).U16(5).Translate(40, 0).ColorTransform({256, 256, 256, 128}, {0, 0, 10, 0});
    b2.U8(0x02 | 0x04 | 0x08).U16(2).U16(1).Translate(0, 0).ColorTransform({}, {});  // over/down/hit only
    b2.U8(0x01 | 0x10 | 0x20).U16(3).U16(2).Translate(0, 0).ColorTransform({}, {}).U8(1).U8(1);
    for (int i = 0; i < 9; ++i) b2.U8(0);
    b2.U8(2).U8(0).U8(0);  // blend mode; end of records; an (empty) action condition
    BitWriter b1;
    b1.U16(9).U8(0x01 | 0x02).U16(1).U16(1).Translate(0, 0).U8(0).U8(0);
    const auto movie = Read(swf::Movie({swf::Tag(swf::kDefineButton2, b2.Data()),
                                        swf::Tag(swf::kDefineButton, b1.Data()), swf::ShowFrame()}));
    ASSERT_FALSE(movie.Fault) << *movie.Fault;
    const auto& button = Defined<kv::movies::Button>(movie.Main.Frames[0], 8);
    ASSERT_EQ(button.UpRecords.size(), 2u);
    EXPECT_EQ((std::tuple{button.UpRecords[0].CharacterId, button.UpRecords[0].Depth}), (std::tuple{3, 2}));
    EXPECT_EQ((std::tuple{button.UpRecords[1].CharacterId, button.UpRecords[1].Depth}), (std::tuple{1, 5}));
    EXPECT_EQ(button.UpRecords[1].Placement, kv::movies::Matrix::Translate(40, 0));
    EXPECT_FLOAT_EQ(button.UpRecords[1].Colors.Mul[3], 0.5f);
    EXPECT_FLOAT_EQ(button.UpRecords[1].Colors.Add[2], 10);
    EXPECT_EQ(Defined<kv::movies::Button>(movie.Main.Frames[0], 9).UpRecords.size(), 1u);
}

TEST(MovieReader, PlaceAndRemoveCommands) {
    const Bytes matrix = BitWriter().Matrix(2, 0.5, -0.5, 3, -100, 250).Data();
    const Bytes place1 = swf::Tag(swf::kPlaceObject, BitWriter().U16(4).U16(3).Append(matrix)
                                                         .ColorTransform({128, 256, 256}, {5, 6, 7}).Data());
    const Bytes remove1 = swf::Tag(swf::kRemoveObject, BitWriter().U16(4).U16(3).Data());
    const swf::Placement full{.Depth = 7, .Id = 2, .Move = true, .Matrix = matrix,
                              .Colors = BitWriter().ColorTransform({256, 256, 256, 64}, {0, 0, 0, -10}).Data(),
                              .Ratio = 300, .Name = "clip", .ClipDepth = 9};
    for (bool third : {false, true}) {
        SCOPED_TRACE(third);
        const auto movie = Read(swf::Movie({place1, swf::Place(full, third), swf::Place({.Depth = 8, .Move = true}),
                                            remove1, swf::Remove2(7), swf::ShowFrame()}));
        ASSERT_FALSE(movie.Fault) << *movie.Fault;
        const auto places = CommandsOf<PlaceCommand>(movie.Main.Frames[0]);
        ASSERT_EQ(places.size(), 3u);
        const kv::movies::Matrix expected{2, 0.5f, -0.5f, 3, -100, 250};
        EXPECT_EQ((std::tuple{places[0].Depth, places[0].CharacterId, places[0].Move}), (std::tuple{3, 4, false}));
        EXPECT_EQ(places[0].Placement, expected);
        ASSERT_TRUE(places[0].Colors);
        EXPECT_FLOAT_EQ(places[0].Colors->Mul[0], 0.5f);
        EXPECT_FLOAT_EQ(places[0].Colors->Add[2], 7);
        EXPECT_FLOAT_EQ(places[0].Colors->Mul[3], 1);
        const auto& p = places[1];
        EXPECT_EQ((std::tuple{p.Depth, p.CharacterId, p.Move, p.Ratio, p.Name, p.ClipDepth}),
                  (std::tuple{7, 2, true, 300, "clip", 9}));
        EXPECT_EQ(p.Placement, expected);
        EXPECT_FLOAT_EQ(p.Colors->Mul[3], 0.25f);
        EXPECT_FLOAT_EQ(p.Colors->Add[3], -10);
        EXPECT_EQ((std::tuple{places[2].Depth, places[2].Move, places[2].CharacterId.has_value(),
                              places[2].Placement.has_value()}),
                  (std::tuple{8, true, false, false}));
        const auto removes = CommandsOf<kv::movies::RemoveCommand>(movie.Main.Frames[0]);
        ASSERT_EQ(removes.size(), 2u);
        EXPECT_EQ(removes[0].Depth, 3);
        EXPECT_EQ(removes[1].Depth, 7);
    }
}

TEST(MovieReader, SpritesRedefinitionsAndWhatIsNotPlayed) {
    const Bytes sound = swf::Tag(swf::kStartSound, Bytes(4, 0));
    const Bytes sprite = swf::Sprite(10, 3, {swf::Place({.Depth = 1, .Id = 1}), swf::FrameLabel("a"), swf::ShowFrame(),
                                             sound, swf::Square(99, swf::Solid(kRed)),  // not allowed in a sprite
                                             swf::DoAction({swf::Action(0x07)}), swf::ShowFrame(), swf::Remove2(1),
                                             swf::EndTag()});
    const auto movie = Read(swf::Movie({swf::Tag(swf::kFileAttributes, {0x08, 0, 0, 0}), swf::Square(1, swf::Solid(kRed)),
                                        sprite, swf::ShowFrame(), swf::Square(1, swf::Solid(kGreen)),
                                        swf::Tag(swf::kDefineSound, Bytes(10, 0)), swf::Tag(swf::kDoAbc, Bytes(3, 0)),
                                        swf::Tag(swf::kDefineVideoStream, Bytes(10, 0)), swf::Tag(swf::kDoAbc2, {}),
                                        swf::ShowFrame(), swf::Free(1), swf::ShowFrame()}));
    ASSERT_FALSE(movie.Fault) << *movie.Fault;
    ASSERT_EQ(movie.FrameCount(), 3u);
    EXPECT_TRUE(movie.ActionScript3);
    EXPECT_EQ(movie.NotPlayed, (std::vector<std::string>{"sound", "ActionScript 3 code", "video"}));
    const auto& s = Defined<kv::movies::Sprite>(movie.Main.Frames[0], 10);
    EXPECT_EQ(s.DeclaredFrameCount, 3);
    ASSERT_EQ(s.Frames.Frames.size(), 3u);
    EXPECT_EQ(s.Frames.Frames[0].Label, "a");
    EXPECT_EQ(s.Frames.Frames[1].Commands.size(), 1u);  // the actions, not the shape
    EXPECT_EQ(CommandsOf<kv::movies::RemoveCommand>(s.Frames.Frames[2]).size(), 1u);
    // Defined again in frame 2 (a new character), freed in frame 3.
    EXPECT_EQ(Defined<kv::movies::Shape>(movie.Main.Frames[0], 1).Fills[0].Color, (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(Defined<kv::movies::Shape>(movie.Main.Frames[1], 1).Fills[0].Color, (Rgba{0, 255, 0, 255}));
    const auto frees = CommandsOf<DefineCommand>(movie.Main.Frames[2]);
    ASSERT_EQ(frees.size(), 1u);
    EXPECT_EQ(frees[0].Id, 1);
    EXPECT_EQ(frees[0].Body, nullptr);
}

// ---- actions ---------------------------------------------------------------------------

// Action blocks are kept as stored, with the movie's version, for the script machine to
// read as it runs; DoInitAction keeps the sprite it belongs to.
TEST(MovieReader, ActionBlocksKeptAsStored) {
    const Bytes actions = swf::Concat({swf::Action(0x07), swf::Action(0x81, BitWriter().U16(12).Data())});
    const Bytes init = BitWriter().U16(7).Append(swf::Action(0x06)).Data();
    const auto movie = Read(swf::Movie({swf::Tag(swf::kDoAction, actions), swf::Tag(59, init), swf::ShowFrame()},
                                       {.Version = 6}));
    ASSERT_FALSE(movie.Fault) << *movie.Fault;
    const auto lists = CommandsOf<kv::movies::ActionsCommand>(movie.Main.Frames[0]);
    ASSERT_EQ(lists.size(), 1u);
    ASSERT_TRUE(lists[0].Code);
    EXPECT_EQ(lists[0].Code->Bytes, actions);
    EXPECT_EQ(lists[0].Code->Version, 6);
    const auto inits = CommandsOf<kv::movies::InitActionsCommand>(movie.Main.Frames[0]);
    ASSERT_EQ(inits.size(), 1u);
    EXPECT_EQ(inits[0].SpriteId, 7);
    EXPECT_EQ(inits[0].Code->Bytes, swf::Action(0x06));
}

// ---- bitmaps as stored -------------------------------------------------------------------

// A JPEG split as DefineBits stores it: its quantisation and Huffman tables in a stream of
// their own (JPEGTables), the rest in the image stream.
std::pair<Bytes, Bytes> SplitJpeg(const Bytes& jpeg) {
    Bytes tables{0xFF, 0xD8}, image{0xFF, 0xD8};
    size_t i = 2;
    while (i + 4 <= jpeg.size() && jpeg[i] == 0xFF && jpeg[i + 1] != 0xDA) {
        const size_t length = static_cast<size_t>(jpeg[i + 2] << 8 | jpeg[i + 3]);
        Bytes& to = (jpeg[i + 1] == 0xDB || jpeg[i + 1] == 0xC4) ? tables : image;
        to.insert(to.end(), jpeg.begin() + static_cast<ptrdiff_t>(i), jpeg.begin() + static_cast<ptrdiff_t>(i + 2 + length));
        i += 2 + length;
    }
    image.insert(image.end(), jpeg.begin() + static_cast<ptrdiff_t>(i), jpeg.end());
    tables.insert(tables.end(), {0xFF, 0xD9});
    return {tables, image};
}

kv::Bitmap TestPicture(int w, int h) {
    kv::Bitmap b(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) b.SetPixel(x, y, 0xFF000000u | static_cast<uint32_t>(x * 8) << 16 | static_cast<uint32_t>(y * 8));
    return b;
}

TEST(MovieReader, JpegBitmapsAreJoinedIntoOneStream) {
    const Bytes jpeg = kv::EncodeJpeg(TestPicture(24, 16), 80);
    const kv::Bitmap expected = kv::DecodeJpeg(jpeg);
    const auto [tables, image] = SplitJpeg(jpeg);
    ASSERT_GT(tables.size(), 100u);
    const Bytes bad{0xFF, 0xD9, 0xFF, 0xD8};  // the erroneous header some writers put first
    const Bytes alpha = swf::Zlib(Bytes(24 * 16, 51));
    const Bytes png = {0x89, 'P', 'N', 'G', 13, 10, 26, 10, 1, 2, 3};
    const auto movie = Read(swf::Movie({
        swf::Tag(swf::kJpegTables, swf::Concat({bad, tables})),
        swf::Tag(swf::kDefineBits, swf::Concat({BitWriter().U16(1).Data(), bad, image})),
        swf::Tag(swf::kDefineBitsJpeg2, swf::Concat({BitWriter().U16(2).Data(), bad, jpeg})),
        swf::Tag(swf::kDefineBitsJpeg2, swf::Concat({BitWriter().U16(3).Data(), tables, image})),
        swf::Tag(swf::kDefineBitsJpeg3, swf::Concat({BitWriter().U16(4).U32(static_cast<uint32_t>(jpeg.size())).Data(),
                                                     jpeg, alpha})),
        swf::Tag(swf::kDefineBitsJpeg4, swf::Concat({BitWriter().U16(5).U32(static_cast<uint32_t>(png.size())).U16(256)
                                                         .Data(), png, alpha})),
        swf::ShowFrame()}));
    ASSERT_FALSE(movie.Fault) << *movie.Fault;
    const Frame& frame = movie.Main.Frames[0];
    for (uint16_t id : {1, 2, 3}) {
        SCOPED_TRACE(id);
        const auto& b = Defined<BitmapData>(frame, id);
        EXPECT_EQ(b.Kind, BitmapData::Format::Jpeg);
        EXPECT_TRUE(kv::movies::DecodeBitmap(b) == expected);
    }
    const auto& withAlpha = Defined<BitmapData>(frame, 4);
    EXPECT_EQ(withAlpha.Kind, BitmapData::Format::JpegAlpha);
    const kv::Bitmap decoded = kv::movies::DecodeBitmap(withAlpha);
    EXPECT_EQ(decoded.Pixel(0, 0) >> 24, 51u);
    EXPECT_EQ((decoded.Pixel(20, 10) >> 16) & 0xFF, ((expected.Pixel(20, 10) >> 16 & 0xFF) * 51 + 127) / 255);
    const auto& inPng = Defined<BitmapData>(frame, 5);
    EXPECT_EQ(inPng.Kind, BitmapData::Format::Png);
    EXPECT_EQ(inPng.Data, png);
    EXPECT_EQ(inPng.DeblockFilter, 256);
}

TEST(MovieReader, LosslessBitmapsKeepTheirFormat) {
    const Bytes pixels = swf::Zlib(Bytes(12, 0));
    const auto movie = Read(swf::Movie({swf::Tag(swf::kDefineBitsLossless2, swf::Concat({BitWriter().U16(6).U8(3).U16(3).U16(2)
                                                                                          .U8(1).Data(), pixels})),
                                        swf::ShowFrame()}));
    const auto& b = Defined<BitmapData>(movie.Main.Frames[0], 6);
    EXPECT_EQ(b.Kind, BitmapData::Format::Lossless);
    EXPECT_EQ((std::tuple{b.LosslessFormat, b.Width, b.Height, b.ColorTableSize, b.HasAlpha}),
              (std::tuple{3, 3, 2, 1, true}));
    EXPECT_EQ(b.Data, pixels);
}

// Movies other programs wrote read whole, with the frames their writers made; ffmpeg's
// pictures decode as ffmpeg decodes them (its 1920x1080 movie upsamples the chroma its
// own way, so only the others are compared).
TEST(MovieReader, ThirdPartyMovies) {
    KV_REQUIRE_MOVIE_FIXTURES();
    for (const auto& m : kv::test::ThirdPartyMovie::All()) {
        SCOPED_TRACE(m.Name);
        const auto movie = kv::movies::ReadMovieFile(m.File());
        EXPECT_FALSE(movie.Fault) << *movie.Fault;
        EXPECT_EQ(movie.FrameCount(), static_cast<uint32_t>(m.Frames));
        EXPECT_EQ(movie.Stage.Width() / 20, m.Width);
        EXPECT_EQ(movie.Stage.Height() / 20, m.Height);
        EXPECT_TRUE(movie.NotPlayed.empty());
        if (m.Signature != "FWS" || m.Name == "hd.swf") continue;
        for (uint32_t f = 0; f < movie.FrameCount(); ++f) {
            SCOPED_TRACE(f);
            const auto& picture = Defined<BitmapData>(movie.Main.Frames[f], 0);
            const kv::Bitmap got = kv::movies::DecodeBitmap(picture);
            const kv::Bitmap expected = m.Reference(static_cast<int>(f) + 1);
            ASSERT_EQ(got.Width(), expected.Width());
            ASSERT_EQ(got.Height(), expected.Height());
            int worst = 0;
            for (int y = 0; y < got.Height(); ++y)
                for (int x = 0; x < got.Width(); ++x)
                    for (int shift : {0, 8, 16, 24})
                        worst = std::max(worst, std::abs(static_cast<int>((got.Pixel(x, y) >> shift) & 255) -
                                                         static_cast<int>((expected.Pixel(x, y) >> shift) & 255)));
            EXPECT_LE(worst, 3);
        }
    }
}

// A compressed movie declaring 4 GiB is refused at once, before anything is inflated;
// one declaring no more than the cap costs no more than what it holds: a short one ends
// early at once, and a zlib stream of zeros that would inflate to 300 MiB stops at the
// cap.
TEST(MovieReader, DeclaredLengthIsBoundedByTheInflationCap) {
    const std::vector<Bytes> frame = {swf::ShowFrame()};  // no End tag: the movie ends early
    const uint32_t atTheCap = static_cast<uint32_t>(kv::movies::kMaxMovieBody + 8);
    for (char packing : {'C', 'Z'}) {
        SCOPED_TRACE(packing);
        EXPECT_LT(kv::test::CpuSecondsOf([&] {
                      ExpectReadError(swf::Movie(frame, {.Packing = packing, .DeclaredLength = 0xFFFFFFFFu}),
                                      "Damaged movie file test.swf: it declares 4294967295 bytes unpacked, over the "
                                      "limit of 256 MiB");
                  }),
                  0.1);
        kv::movies::Movie movie;
        EXPECT_LT(kv::test::CpuSecondsOf([&] {
                      ExpectReadError(swf::Movie(frame, {.Packing = packing, .DeclaredLength = atTheCap + 1}),
                                      "Damaged movie file test.swf: it declares 268435465 bytes unpacked, over the "
                                      "limit of 256 MiB");
                      movie = Read(swf::Movie(frame, {.Packing = packing, .DeclaredLength = atTheCap}));
                  }),
                  0.5);
        ASSERT_TRUE(movie.Fault);
        EXPECT_EQ(movie.FrameCount(), 1u);
    }

    // Body: the frame header, then a tag claiming 300 MiB of zeros, deflated piece by piece.
    const Bytes head = swf::Concat({swf::MovieBody({}), BitWriter().U16(0x3FFu << 6 | 0x3F).U32(300u << 20).Data()});
    z_stream z{};
    ASSERT_EQ(deflateInit(&z, 1), Z_OK);
    Bytes packed(1 << 20);
    size_t used = 0;
    const Bytes zeros(1 << 20, 0);
    auto feed = [&](const Bytes& in, int flush) {
        z.next_in = const_cast<Bytef*>(in.data());
        z.avail_in = static_cast<uInt>(in.size());
        do {
            if (packed.size() - used < 4096) packed.resize(packed.size() * 2);
            z.next_out = packed.data() + used;
            z.avail_out = static_cast<uInt>(packed.size() - used);
            deflate(&z, flush);
            used = packed.size() - z.avail_out;
        } while (z.avail_in > 0 || (flush == Z_FINISH && z.avail_out == 0));
    };
    feed(head, Z_NO_FLUSH);
    for (int i = 0; i < 300; ++i) feed(zeros, Z_NO_FLUSH);
    feed({}, Z_FINISH);
    deflateEnd(&z);
    packed.resize(used);
    ASSERT_LT(packed.size(), 2u << 20);  // at least 150 times smaller than it inflates

    std::optional<std::string> fault;
    EXPECT_EQ(kv::movies::UnpackMovieBody(packed, kv::movies::Compression::Zlib, 0xFFFFFFFFu - 8, fault).size(),
              kv::movies::kMaxMovieBody);
    Bytes file = BitWriter().U8('C').U8('W').U8('S').U8(10).U32(atTheCap).Data();
    file.insert(file.end(), packed.begin(), packed.end());
    kv::movies::Movie movie;
    EXPECT_LT(kv::test::CpuSecondsOf([&] { movie = Read(file); }), 2.0);
    ASSERT_TRUE(movie.Fault);
    EXPECT_EQ(movie.FrameCount(), 0u);
}

}  // namespace
