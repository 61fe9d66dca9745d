#pragma once
// A small writer of test movies, tag by tag.
//
//   using namespace kv::test::swf;
//   Bytes file = Movie({Square(1, Solid({255, 0, 0})),              // DefineShape3: a red square
//                       Place({.Depth = 1, .Id = 1, .Matrix = BitWriter().Translate(200, 0).Data()}),
//                       ShowFrame(), EndTag()});                   // FWS, version 10
//   Bytes packed = Movie(tags, {.Packing = 'Z'});                  // or 'C'
//   ShapeRecords r(1, 1);                                          // any shape, edge by edge
//   r.Change(std::pair{0, 0}, {}, 1u, 1u).Line(2000, 0).Curve(0, 500, -500, 0).End();
//   Bytes tag = DefineShape(3, 2, FillStyles({Solid({0, 0, 255, 128})}), LineStyles({Line(40, {})}), r);
//
// BitWriter writes byte fields (little-endian) and bit fields (most significant bit
// first); a byte field after bit fields starts on the next byte. The helpers below give
// the bytes of common structures; tests put together anything else with a BitWriter, which
// is also how to write malformed bodies.
#include <lzma.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace kv::test::swf {

using Bytes = std::vector<uint8_t>;

// Tag codes.
enum : uint16_t {
    kEndTag = 0, kShowFrame = 1, kDefineShape = 2, kFreeCharacter = 3, kPlaceObject = 4, kRemoveObject = 5,
    kDefineBits = 6, kDefineButton = 7, kJpegTables = 8, kSetBackgroundColor = 9, kDefineFont = 10,
    kDefineText = 11, kDoAction = 12, kDefineFontInfo = 13, kDefineSound = 14, kStartSound = 15,
    kDefineBitsLossless = 20, kDefineBitsJpeg2 = 21, kDefineShape2 = 22, kPlaceObject2 = 26, kRemoveObject2 = 28,
    kDefineShape3 = 32, kDefineText2 = 33, kDefineButton2 = 34, kDefineBitsJpeg3 = 35, kDefineBitsLossless2 = 36,
    kDefineEditText = 37, kDefineSprite = 39, kFrameLabel = 43, kDefineMorphShape = 46, kDefineFont2 = 48,
    kDefineVideoStream = 60, kFileAttributes = 69, kPlaceObject3 = 70, kDoAbc = 72, kDefineFont3 = 75,
    kDoAbc2 = 82, kDefineShape4 = 83, kDefineMorphShape2 = 84, kDefineBitsJpeg4 = 90,
};

struct Color {
    uint8_t R = 0, G = 0, B = 0, A = 255;
};

// The number of bits a signed field needs for every one of the values.
inline int SignedBitsFor(std::initializer_list<int64_t> values) {
    int bits = 1;
    for (int64_t v : values) {
        int n = 1;
        while (v < -(int64_t{1} << (n - 1)) || v >= (int64_t{1} << (n - 1))) ++n;
        bits = std::max(bits, n);
    }
    return bits;
}

class BitWriter {
public:
    // ---- bit fields ----
    BitWriter& Bits(uint32_t value, int bits) {
        for (int i = bits - 1; i >= 0; --i) {
            if (used_ == 8) bytes_.push_back(0), used_ = 0;
            if ((value >> i) & 1) bytes_.back() |= static_cast<uint8_t>(0x80 >> used_);
            ++used_;
        }
        return *this;
    }
    BitWriter& SignedBits(int32_t value, int bits) {
        return Bits(static_cast<uint32_t>(value) & (bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1), bits);
    }
    BitWriter& Flag(bool on) { return Bits(on ? 1 : 0, 1); }
    BitWriter& Align() {
        used_ = 8;
        return *this;
    }
    // ---- byte fields ----
    BitWriter& U8(uint32_t v) {
        Align();
        bytes_.push_back(static_cast<uint8_t>(v));
        return *this;
    }
    BitWriter& U16(uint32_t v) { return U8(v & 0xFF).U8((v >> 8) & 0xFF); }
    BitWriter& U32(uint32_t v) { return U16(v & 0xFFFF).U16(v >> 16); }
    BitWriter& Append(const Bytes& b) {
        Align();
        bytes_.insert(bytes_.end(), b.begin(), b.end());
        return *this;
    }
    BitWriter& String(const std::string& s) {  // zero-terminated
        Align();
        bytes_.insert(bytes_.end(), s.begin(), s.end());
        return U8(0);
    }
    BitWriter& Rgb(Color c) { return U8(c.R).U8(c.G).U8(c.B); }
    BitWriter& Rgba(Color c) { return Rgb(c).U8(c.A); }
    BitWriter& Rect(int32_t xMin, int32_t xMax, int32_t yMin, int32_t yMax) {
        Align();
        const int n = SignedBitsFor({xMin, xMax, yMin, yMax});
        Bits(static_cast<uint32_t>(n), 5);
        for (int32_t v : {xMin, xMax, yMin, yMax}) SignedBits(v, n);
        return Align();
    }
    // x' = a*x + c*y + tx, y' = b*x + d*y + ty; scale and rotation in 16.16 fixed point.
    BitWriter& Matrix(double a, double b, double c, double d, int32_t tx, int32_t ty) {
        Align();
        const auto fx = [](double v) { return static_cast<int32_t>(v * 65536.0); };
        if (a != 1 || d != 1) {
            const int n = SignedBitsFor({fx(a), fx(d)});
            Flag(true).Bits(static_cast<uint32_t>(n), 5).SignedBits(fx(a), n).SignedBits(fx(d), n);
        } else {
            Flag(false);
        }
        if (b != 0 || c != 0) {
            const int n = SignedBitsFor({fx(b), fx(c)});
            Flag(true).Bits(static_cast<uint32_t>(n), 5).SignedBits(fx(b), n).SignedBits(fx(c), n);
        } else {
            Flag(false);
        }
        const int n = (tx == 0 && ty == 0) ? 0 : SignedBitsFor({tx, ty});
        Bits(static_cast<uint32_t>(n), 5);
        if (n > 0) SignedBits(tx, n).SignedBits(ty, n);
        return Align();
    }
    BitWriter& Translate(int32_t tx, int32_t ty) { return Matrix(1, 0, 0, 1, tx, ty); }
    // A colour transform: multipliers in 8.8 fixed point (256 = 1), additions; with alpha
    // four of each, else three.
    BitWriter& ColorTransform(std::initializer_list<int32_t> mul, std::initializer_list<int32_t> add) {
        Align();
        std::vector<int64_t> all(mul.begin(), mul.end());
        all.insert(all.end(), add.begin(), add.end());
        int n = 1;
        for (int64_t v : all) n = std::max(n, SignedBitsFor({v}));
        Flag(add.size() > 0).Flag(mul.size() > 0).Bits(static_cast<uint32_t>(n), 4);
        for (int32_t v : mul) SignedBits(v, n);
        for (int32_t v : add) SignedBits(v, n);
        return Align();
    }

    const swf::Bytes& Data() const { return bytes_; }
    size_t Size() const { return bytes_.size(); }

private:
    swf::Bytes bytes_;
    int used_ = 8;
};

// ---- tags and files ----------------------------------------------------------------------

inline Bytes Tag(uint16_t code, const Bytes& body, bool longForm = false) {
    BitWriter w;
    if (longForm || body.size() >= 0x3F) {
        w.U16(static_cast<uint32_t>(code) << 6 | 0x3F).U32(static_cast<uint32_t>(body.size()));
    } else {
        w.U16(static_cast<uint32_t>(code) << 6 | static_cast<uint32_t>(body.size()));
    }
    return w.Append(body).Data();
}
inline Bytes ShowFrame() { return Tag(kShowFrame, {}); }
inline Bytes EndTag() { return Tag(kEndTag, {}); }
inline Bytes Background(Color c) { return Tag(kSetBackgroundColor, BitWriter().Rgb(c).Data()); }
inline Bytes FrameLabel(const std::string& name) { return Tag(kFrameLabel, BitWriter().String(name).Data()); }
inline Bytes Free(uint16_t id) { return Tag(kFreeCharacter, BitWriter().U16(id).Data()); }
inline Bytes Remove2(uint16_t depth) { return Tag(kRemoveObject2, BitWriter().U16(depth).Data()); }

inline Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

inline Bytes Zlib(const Bytes& data) {
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    Bytes packed(size);
    if (compress(packed.data(), &size, data.data(), static_cast<uLong>(data.size())) != Z_OK)
        throw std::runtime_error("compress failed");
    packed.resize(size);
    return packed;
}

// Raw LZMA data (with end marker) and its 5 property bytes, as a "ZWS" file stores them.
inline Bytes LzmaWithProperties(const Bytes& data) {
    lzma_options_lzma options;
    lzma_lzma_preset(&options, 6);
    options.dict_size = 1 << 16;
    lzma_stream z = LZMA_STREAM_INIT;
    if (lzma_alone_encoder(&z, &options) != LZMA_OK) throw std::runtime_error("lzma encoder");
    Bytes out(data.size() + data.size() / 2 + 1024);
    z.next_in = data.data();
    z.avail_in = data.size();
    z.next_out = out.data();
    z.avail_out = out.size();
    const lzma_ret r = lzma_code(&z, LZMA_FINISH);
    out.resize(out.size() - z.avail_out);
    lzma_end(&z);
    if (r != LZMA_STREAM_END) throw std::runtime_error("lzma failed");
    // The "alone" header: 5 property bytes and an 8-byte size, which the movie does not hold.
    if (out.size() < 13) throw std::runtime_error("lzma output too short");
    out.erase(out.begin() + 5, out.begin() + 13);
    return out;
}

struct MovieOptions {
    char Packing = 'F';       // 'F' plain, 'C' zlib, 'Z' LZMA
    uint8_t Version = 10;
    int32_t Width = 11000, Height = 8000;  // twips
    uint16_t FrameRate = 0x1800;
    uint16_t DeclaredFrames = 1;
    std::optional<uint32_t> DeclaredLength = {};  // default: the true uncompressed length
};

// The body after the first 8 bytes: frame size, rate, frame count, then the tags.
inline Bytes MovieBody(const std::vector<Bytes>& tags, const MovieOptions& o = {}) {
    BitWriter w;
    w.Rect(0, o.Width, 0, o.Height).U16(o.FrameRate).U16(o.DeclaredFrames);
    for (const Bytes& t : tags) w.Append(t);
    return w.Data();
}

// A whole movie file from its tags.
inline Bytes Movie(const std::vector<Bytes>& tags, const MovieOptions& o = {}) {
    const Bytes body = MovieBody(tags, o);
    BitWriter w;
    w.U8(static_cast<uint8_t>(o.Packing)).U8('W').U8('S').U8(o.Version);
    w.U32(o.DeclaredLength.value_or(static_cast<uint32_t>(8 + body.size())));
    if (o.Packing == 'C') {
        w.Append(Zlib(body));
    } else if (o.Packing == 'Z') {
        const Bytes packed = LzmaWithProperties(body);
        w.U32(static_cast<uint32_t>(packed.size() - 5)).Append(packed);
    } else {
        w.Append(body);
    }
    return w.Data();
}

// ---- styles and shapes ---------------------------------------------------------------

// A fill style: solid (RGB for DefineShape and DefineShape2, RGBA from DefineShape3 on).
inline Bytes Solid(Color c, bool alpha = true) {
    BitWriter w;
    w.U8(0x00);
    alpha ? w.Rgba(c) : w.Rgb(c);
    return w.Data();
}
struct Stop {
    uint8_t Ratio;
    Color C;
};
// type 0x10 linear, 0x12 radial, 0x13 focal; spread 0 pad, 1 reflect, 2 repeat;
// interpolation 0 RGB, 1 linear RGB.
inline Bytes Gradient(uint8_t type, const Bytes& matrix, std::initializer_list<Stop> stops, bool alpha = true,
                      int spread = 0, int interpolation = 0, int16_t focal8 = 0) {
    BitWriter w;
    w.U8(type).Append(matrix).U8(static_cast<uint32_t>(spread << 6 | interpolation << 4 | stops.size()));
    for (const Stop& s : stops) {
        w.U8(s.Ratio);
        alpha ? w.Rgba(s.C) : w.Rgb(s.C);
    }
    if (type == 0x13) w.U16(static_cast<uint16_t>(focal8));
    return w.Data();
}
// type 0x40..0x43.
inline Bytes BitmapFill(uint8_t type, uint16_t bitmapId, const Bytes& matrix) {
    return BitWriter().U8(type).U16(bitmapId).Append(matrix).Data();
}
inline Bytes FillStyles(const std::vector<Bytes>& fills) {
    BitWriter w;
    if (fills.size() >= 0xFF) {
        w.U8(0xFF).U16(static_cast<uint32_t>(fills.size()));
    } else {
        w.U8(static_cast<uint32_t>(fills.size()));
    }
    for (const Bytes& f : fills) w.Append(f);
    return w.Data();
}
// A LineStyle (DefineShape to DefineShape3).
inline Bytes Line(uint16_t width, Color c, bool alpha = true) {
    BitWriter w;
    w.U16(width);
    alpha ? w.Rgba(c) : w.Rgb(c);
    return w.Data();
}
// A LineStyle2 (DefineShape4): caps 0 round, 1 none, 2 square; joins 0 round, 1 bevel,
// 2 miter (miter limit in 8.8). With `fill`, the line is painted with that fill style.
inline Bytes Line2(uint16_t width, Color c, int startCap, int join, int endCap, uint16_t miter8 = 0,
                   const Bytes& fill = {}, bool noClose = false) {
    BitWriter w;
    w.U16(width).Bits(static_cast<uint32_t>(startCap), 2).Bits(static_cast<uint32_t>(join), 2).Flag(!fill.empty());
    w.Bits(0, 3).Bits(0, 5).Flag(noClose).Bits(static_cast<uint32_t>(endCap), 2);
    if (join == 2) w.U16(miter8);
    if (fill.empty()) {
        w.Rgba(c);
    } else {
        w.Append(fill);
    }
    return w.Data();
}
inline Bytes LineStyles(const std::vector<Bytes>& lines) {
    BitWriter w;
    if (lines.size() >= 0xFF) {
        w.U8(0xFF).U16(static_cast<uint32_t>(lines.size()));
    } else {
        w.U8(static_cast<uint32_t>(lines.size()));
    }
    for (const Bytes& l : lines) w.Append(l);
    return w.Data();
}

// Shape records, starting with the fill and line index widths.
class ShapeRecords {
public:
    ShapeRecords(int fillBits, int lineBits) : fillBits_(fillBits), lineBits_(lineBits) {
        w_.Bits(static_cast<uint32_t>(fillBits), 4).Bits(static_cast<uint32_t>(lineBits), 4);
    }
    // One style-change record; any of its parts may be left out.
    ShapeRecords& Change(std::optional<std::pair<int32_t, int32_t>> move, std::optional<uint32_t> fill0,
                         std::optional<uint32_t> fill1, std::optional<uint32_t> line,
                         const Bytes* newStyles = nullptr, int newFillBits = 0, int newLineBits = 0) {
        w_.Flag(false).Flag(newStyles != nullptr).Flag(line.has_value()).Flag(fill1.has_value());
        w_.Flag(fill0.has_value()).Flag(move.has_value());
        if (move) {
            const int n = SignedBitsFor({move->first, move->second});
            w_.Bits(static_cast<uint32_t>(n), 5).SignedBits(move->first, n).SignedBits(move->second, n);
        }
        if (fill0) w_.Bits(*fill0, fillBits_);
        if (fill1) w_.Bits(*fill1, fillBits_);
        if (line) w_.Bits(*line, lineBits_);
        if (newStyles) {
            w_.Append(*newStyles);
            fillBits_ = newFillBits;
            lineBits_ = newLineBits;
            w_.Bits(static_cast<uint32_t>(newFillBits), 4).Bits(static_cast<uint32_t>(newLineBits), 4);
        }
        return *this;
    }
    ShapeRecords& Move(int32_t x, int32_t y) { return Change(std::pair{x, y}, {}, {}, {}); }
    ShapeRecords& Fill0(uint32_t f) { return Change({}, f, {}, {}); }
    ShapeRecords& Fill1(uint32_t f) { return Change({}, {}, f, {}); }
    ShapeRecords& LineStyle(uint32_t l) { return Change({}, {}, {}, l); }
    // A new group of styles (FillStyles + LineStyles bytes) and the styles to use from it.
    ShapeRecords& NewStyles(const Bytes& stylesArrays, int fillBits, int lineBits, uint32_t fill0, uint32_t fill1,
                            uint32_t line) {
        return Change({}, fill0, fill1, line, &stylesArrays, fillBits, lineBits);
    }
    // A straight edge by (dx, dy); `general` forces the two-coordinate form.
    ShapeRecords& Line(int32_t dx, int32_t dy, bool general = false) {
        const int n = std::max(2, SignedBitsFor({dx, dy}));
        w_.Flag(true).Flag(true).Bits(static_cast<uint32_t>(n - 2), 4);
        if (general || (dx != 0 && dy != 0)) {
            w_.Flag(true).SignedBits(dx, n).SignedBits(dy, n);
        } else if (dx == 0) {
            w_.Flag(false).Flag(true).SignedBits(dy, n);
        } else {
            w_.Flag(false).Flag(false).SignedBits(dx, n);
        }
        return *this;
    }
    ShapeRecords& Curve(int32_t cx, int32_t cy, int32_t ax, int32_t ay) {
        const int n = std::max(2, SignedBitsFor({cx, cy, ax, ay}));
        w_.Flag(true).Flag(false).Bits(static_cast<uint32_t>(n - 2), 4);
        w_.SignedBits(cx, n).SignedBits(cy, n).SignedBits(ax, n).SignedBits(ay, n);
        return *this;
    }
    ShapeRecords& End() {
        w_.Bits(0, 6);
        return *this;
    }
    const swf::Bytes& Data() const { return w_.Data(); }

private:
    BitWriter w_;
    int fillBits_, lineBits_;
};

// A DefineShape..DefineShape4 tag (kind 1..4).
// `shape4Flags`: DefineShape4's flags byte (0x04 asks for non-zero winding fills).
inline Bytes DefineShape(int kind, uint16_t id, const Bytes& fills, const Bytes& lines, const ShapeRecords& records,
                         int32_t size = 2000, uint8_t shape4Flags = 0) {
    static const uint16_t kCodes[] = {0, kDefineShape, kDefineShape2, kDefineShape3, kDefineShape4};
    BitWriter w;
    w.U16(id).Rect(0, size, 0, size);
    if (kind == 4) w.Rect(0, size, 0, size).U8(shape4Flags);
    w.Append(fills).Append(lines).Append(records.Data());
    return Tag(kCodes[kind], w.Data());
}

// A filled square of `size` twips at the origin in fill style 1, with the given fill.
inline Bytes Square(uint16_t id, const Bytes& fill, int32_t size = 2000, int kind = 3) {
    ShapeRecords r(1, 0);
    r.Change(std::pair{0, 0}, {}, 1u, {}).Line(size, 0).Line(0, size).Line(-size, 0).Line(0, -size).End();
    return DefineShape(kind, id, FillStyles({fill}), LineStyles({}), r, size);
}

// ---- placing -------------------------------------------------------------------------

struct Placement {
    uint16_t Depth = 1;
    std::optional<uint16_t> Id = {};
    bool Move = false;
    std::optional<Bytes> Matrix = {};       // BitWriter().Matrix(...).Data()
    std::optional<Bytes> Colors = {};       // BitWriter().ColorTransform({..4..}, {..4..}).Data()
    std::optional<uint16_t> Ratio = {};
    std::optional<std::string> Name = {};
    std::optional<uint16_t> ClipDepth = {};
};

// PlaceObject2, or PlaceObject3 (with a class name and a blur filter, which the reader
// skips) when `third`.
inline Bytes Place(const Placement& p, bool third = false) {
    BitWriter w;
    const uint8_t flags = static_cast<uint8_t>((p.Move ? 1 : 0) | (p.Id ? 2 : 0) | (p.Matrix ? 4 : 0) |
                                               (p.Colors ? 8 : 0) | (p.Ratio ? 16 : 0) | (p.Name ? 32 : 0) |
                                               (p.ClipDepth ? 64 : 0));
    w.U8(flags);
    if (third) w.U8(0x08 | 0x01 | 0x02);  // class name, filters, blend mode
    w.U16(p.Depth);
    if (third) w.String("flash.display.MovieClip");
    if (p.Id) w.U16(*p.Id);
    if (p.Matrix) w.Append(*p.Matrix);
    if (p.Colors) w.Append(*p.Colors);
    if (p.Ratio) w.U16(*p.Ratio);
    if (p.Name) w.String(*p.Name);
    if (p.ClipDepth) w.U16(*p.ClipDepth);
    if (third) {
        w.U8(1).U8(1);  // one blur filter
        for (int i = 0; i < 9; ++i) w.U8(0);
        w.U8(3);  // blend mode
    }
    return Tag(third ? kPlaceObject3 : kPlaceObject2, w.Data());
}

// PlaceObject3's own fields, after the ones of Placement; the filter list and the clip
// actions as their bytes (FilterList, ClipActions).
struct Placement3 {
    std::optional<Bytes> Filters = {};
    std::optional<uint8_t> BlendMode = {};
    std::optional<uint8_t> CacheAsBitmap = {};
    std::optional<uint8_t> Visible = {};
    std::optional<Color> Background = {};
    std::optional<Bytes> ClipActions = {};
};

inline Bytes Place3(const Placement& p, const Placement3& x) {
    BitWriter w;
    w.U8(static_cast<uint8_t>((p.Move ? 1 : 0) | (p.Id ? 2 : 0) | (p.Matrix ? 4 : 0) | (p.Colors ? 8 : 0) |
                              (p.Ratio ? 16 : 0) | (p.Name ? 32 : 0) | (p.ClipDepth ? 64 : 0) |
                              (x.ClipActions ? 128 : 0)));
    w.U8(static_cast<uint8_t>((x.Filters ? 1 : 0) | (x.BlendMode ? 2 : 0) | (x.CacheAsBitmap ? 4 : 0) |
                              (x.Visible ? 0x20 : 0) | (x.Background ? 0x40 : 0)));
    w.U16(p.Depth);
    if (p.Id) w.U16(*p.Id);
    if (p.Matrix) w.Append(*p.Matrix);
    if (p.Colors) w.Append(*p.Colors);
    if (p.Ratio) w.U16(*p.Ratio);
    if (p.Name) w.String(*p.Name);
    if (p.ClipDepth) w.U16(*p.ClipDepth);
    if (x.Filters) w.Append(*x.Filters);
    if (x.BlendMode) w.U8(*x.BlendMode);
    if (x.CacheAsBitmap) w.U8(*x.CacheAsBitmap);
    if (x.Visible) w.U8(*x.Visible);
    if (x.Background) w.U8(x.Background->R).U8(x.Background->G).U8(x.Background->B).U8(x.Background->A);
    if (x.ClipActions) w.Append(*x.ClipActions);
    return Tag(kPlaceObject3, w.Data());
}

// ---- filters (each begins with its kind) ----
inline BitWriter& Fixed16(BitWriter& w, double v) { return w.U32(static_cast<uint32_t>(static_cast<int32_t>(v * 65536))); }
inline Bytes FilterList(std::initializer_list<Bytes> filters) {
    BitWriter w;
    w.U8(static_cast<uint32_t>(filters.size()));
    for (const Bytes& f : filters) w.Append(f);
    return w.Data();
}
// flags: inner 0x80, knockout 0x40, composite source 0x20, then the passes (5 bits).
inline Bytes DropShadowFilter(Color c, double blurX, double blurY, double angle, double distance, double strength,
                              uint8_t flags) {
    BitWriter w;
    w.U8(0).U8(c.R).U8(c.G).U8(c.B).U8(c.A);
    Fixed16(w, blurX), Fixed16(w, blurY), Fixed16(w, angle), Fixed16(w, distance);
    w.U16(static_cast<uint32_t>(static_cast<int32_t>(strength * 256)) & 0xFFFF).U8(flags);
    return w.Data();
}
inline Bytes BlurFilter(double blurX, double blurY, int passes) {
    BitWriter w;
    w.U8(1);
    Fixed16(w, blurX), Fixed16(w, blurY);
    return w.U8(static_cast<uint32_t>(passes << 3)).Data();
}
inline Bytes ColorMatrixFilter(const std::vector<float>& m) {
    BitWriter w;
    w.U8(6);
    for (float v : m) {
        uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        w.U32(bits);
    }
    return w.Data();
}
inline Bytes GradientGlowFilter(const std::vector<Color>& colours, const std::vector<uint8_t>& ratios, double blur,
                                uint8_t flags) {
    BitWriter w;
    w.U8(4).U8(static_cast<uint32_t>(colours.size()));
    for (const Color& c : colours) w.U8(c.R).U8(c.G).U8(c.B).U8(c.A);
    for (uint8_t r : ratios) w.U8(r);
    Fixed16(w, blur), Fixed16(w, blur), Fixed16(w, 0), Fixed16(w, 0);
    return w.U16(256).U8(flags).Data();
}

// Clip actions of a version 6 or later movie: one handler per (events, actions) pair;
// the events as the four bytes store them (1 load, 2 enter frame, ...), the actions
// without their end action.
inline Bytes ClipActions(const std::vector<std::pair<uint32_t, Bytes>>& handlers) {
    BitWriter w;
    uint32_t all = 0;
    for (const auto& h : handlers) all |= h.first;
    w.U16(0).U32(all);
    for (const auto& [events, actions] : handlers) w.U32(events).U32(static_cast<uint32_t>(actions.size() + 1)).Append(actions).U8(0);
    return w.U32(0).Data();
}

// ---- actions -------------------------------------------------------------------------

inline Bytes Action(uint8_t code, const Bytes& payload = {}) {
    BitWriter w;
    w.U8(code);
    if (code >= 0x80) w.U16(static_cast<uint32_t>(payload.size())).Append(payload);
    return w.Data();
}
inline Bytes PushInt(int32_t v) { return Action(0x96, BitWriter().U8(7).U32(static_cast<uint32_t>(v)).Data()); }
inline Bytes PushString(const std::string& s) { return Action(0x96, BitWriter().U8(0).String(s).Data()); }
inline Bytes PushDouble(double d) {
    uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    return Action(0x96, BitWriter().U8(6).U32(static_cast<uint32_t>(bits >> 32)).U32(static_cast<uint32_t>(bits)).Data());
}
// GotoFrame2: bit 0 plays after the jump.
inline Bytes GotoFrame2(bool play) { return Action(0x9F, BitWriter().U8(play ? 1 : 0).Data()); }
// A DoAction tag: the actions, then the end action.
inline Bytes DoAction(std::initializer_list<Bytes> actions) {
    Bytes body;
    for (const Bytes& a : actions) body.insert(body.end(), a.begin(), a.end());
    body.push_back(0);
    return Tag(kDoAction, body);
}

// ---- sprites -------------------------------------------------------------------------

inline Bytes Sprite(uint16_t id, uint16_t declaredFrames, std::initializer_list<Bytes> tags) {
    BitWriter w;
    w.U16(id).U16(declaredFrames);
    for (const Bytes& t : tags) w.Append(t);
    return Tag(kDefineSprite, w.Data());
}

}  // namespace kv::test::swf
