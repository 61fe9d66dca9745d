#include "movies/ShapeReader.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace kv::movies {
namespace {

// ---- styles -------------------------------------------------------------------------

Gradient::Spread SpreadOf(uint32_t bits) {
    switch (bits) {
        case 1: return Gradient::Spread::Reflect;
        case 2: return Gradient::Spread::Repeat;
        default: return Gradient::Spread::Pad;
    }
}

void SetBitmapKind(FillStyle& f, uint8_t type, uint8_t version) {
    f.Kind = FillKind::Bitmap;
    f.Repeat = (type & 1) == 0;
    // The nearest-pixel kinds came with version 8; before it every bitmap fill is smoothed.
    f.Smooth = version < 8 || (type & 2) == 0;
}

// A gradient without stops paints nothing: it becomes a transparent solid fill.
void CheckStops(FillStyle& f) {
    if (f.Kind != FillKind::Solid && f.Kind != FillKind::Bitmap && f.Gradients.Stops.empty()) {
        f.Kind = FillKind::Solid;
        f.Color = Rgba{0, 0, 0, 0};
    }
}

FillStyle ReadFillStyle(MovieStream& in, int kind, uint8_t version) {
    FillStyle f;
    const uint8_t type = in.U8();
    const bool alpha = kind >= 3;
    switch (type) {
        case 0x00:
            f.Kind = FillKind::Solid;
            f.Color = in.Color(alpha);
            break;
        case 0x10:
        case 0x12:
        case 0x13: {
            f.Kind = type == 0x10 ? FillKind::LinearGradient
                                  : type == 0x12 ? FillKind::RadialGradient : FillKind::FocalGradient;
            f.FillMatrix = in.ReadMatrix();
            const uint8_t head = in.U8();
            f.Gradients.SpreadMode = SpreadOf(head >> 6);
            f.Gradients.InterpolationMode =
                ((head >> 4) & 3) == 1 ? Gradient::Interpolation::LinearRgb : Gradient::Interpolation::Rgb;
            const int count = head & 15;
            for (int i = 0; i < count; ++i) {
                GradientStop stop;
                stop.Ratio = in.U8();
                stop.Color = in.Color(alpha);
                f.Gradients.Stops.push_back(stop);
            }
            if (type == 0x13) f.Gradients.FocalPoint = std::clamp(in.Fixed8(), -1.0f, 1.0f);
            CheckStops(f);
            break;
        }
        case 0x40:
        case 0x41:
        case 0x42:
        case 0x43:
            SetBitmapKind(f, type, version);
            f.BitmapId = in.U16();
            f.FillMatrix = in.ReadMatrix();
            break;
        default:
            throw MovieFault("a shape has an unknown fill style");
    }
    return f;
}

size_t StyleCount(MovieStream& in, bool extended) {
    size_t n = in.U8();
    if (n == 0xFF && extended) n = in.U16();
    return n;
}

LineStyle::Cap CapOf(uint32_t bits) {
    switch (bits) {
        case 1: return LineStyle::Cap::None;
        case 2: return LineStyle::Cap::Square;
        default: return LineStyle::Cap::Round;
    }
}

LineStyle::Join JoinOf(uint32_t bits) {
    switch (bits) {
        case 1: return LineStyle::Join::Bevel;
        case 2: return LineStyle::Join::Miter;
        default: return LineStyle::Join::Round;
    }
}

// The flags of a LineStyle2 (also in morph line styles); returns whether a fill follows.
bool ReadLineFlags(MovieStream& in, LineStyle& l) {
    l.StartCap = CapOf(in.Bits(2));
    const uint32_t join = in.Bits(2);
    l.JoinStyle = JoinOf(join);
    const bool hasFill = in.Flag();
    l.NoHScale = in.Flag();
    l.NoVScale = in.Flag();
    in.Flag();  // pixel hinting
    in.Bits(5);
    l.NoClose = in.Flag();
    l.EndCap = CapOf(in.Bits(2));
    if (join == 2) l.MiterLimit = in.Fixed8();
    return hasFill;
}

LineStyle ReadLineStyle(MovieStream& in, int kind, uint8_t version) {
    LineStyle l;
    l.Width = in.U16();
    if (kind < 4) {
        l.Color = in.Color(kind >= 3);
        return l;
    }
    l.HasFill = ReadLineFlags(in, l);
    if (l.HasFill) {
        l.Fill = ReadFillStyle(in, kind, version);
        if (l.Fill.Kind == FillKind::Solid) {  // a solid fill is simply the line's colour
            l.Color = l.Fill.Color;
            l.HasFill = false;
        }
    } else {
        l.Color = in.RgbaColor();
    }
    return l;
}

struct StyleGroup {
    size_t FillBase = 0, FillCount = 0, LineBase = 0, LineCount = 0;
    int FillBits = 0, LineBits = 0;
};

StyleGroup ReadStyles(MovieStream& in, int kind, uint8_t version, Shape& shape) {
    StyleGroup g;
    g.FillBase = shape.Fills.size();
    g.FillCount = StyleCount(in, kind >= 2);
    for (size_t i = 0; i < g.FillCount; ++i) shape.Fills.push_back(ReadFillStyle(in, kind, version));
    g.LineBase = shape.Lines.size();
    g.LineCount = StyleCount(in, true);
    for (size_t i = 0; i < g.LineCount; ++i) shape.Lines.push_back(ReadLineStyle(in, kind, version));
    g.FillBits = static_cast<int>(in.Bits(4));
    g.LineBits = static_cast<int>(in.Bits(4));
    return g;
}

// ---- shape records ------------------------------------------------------------------

struct Record {
    bool IsEdge = false;
    // A style change: a move, new style numbers (already made 1-based indexes into the
    // flattened lists; 0 none), each only when its flag is set.
    bool HasMove = false, HasFill0 = false, HasFill1 = false, HasLine = false;
    int32_t MoveX = 0, MoveY = 0;
    uint32_t Fill0 = 0, Fill1 = 0, Line = 0;
    bool NewStyles = false;
    // An edge: deltas from the pen.
    bool Curved = false;
    int32_t Cx = 0, Cy = 0, Ax = 0, Ay = 0;
};

// Style numbers of a group, as indexes into the flattened lists; out of range means none.
uint32_t Flatten(uint32_t n, size_t base, size_t count) {
    if (n == 0 || n > count) return 0;
    return static_cast<uint32_t>(base + n);
}

// Reads shape records up to the end record. `newStyles` reads a new style group when a
// record asks for one (null: the flag is not allowed and is ignored).
std::vector<Record> ReadRecords(MovieStream& in, StyleGroup group,
                                const std::function<StyleGroup()>& newStyles) {
    std::vector<Record> records;
    for (;;) {
        Record r;
        if (in.Flag()) {
            r.IsEdge = true;
            if (in.Flag()) {  // straight
                const int n = static_cast<int>(in.Bits(4)) + 2;
                if (in.Flag()) {
                    r.Ax = in.SignedBits(n);
                    r.Ay = in.SignedBits(n);
                } else if (in.Flag()) {
                    r.Ay = in.SignedBits(n);
                } else {
                    r.Ax = in.SignedBits(n);
                }
            } else {
                r.Curved = true;
                const int n = static_cast<int>(in.Bits(4)) + 2;
                r.Cx = in.SignedBits(n);
                r.Cy = in.SignedBits(n);
                r.Ax = in.SignedBits(n);
                r.Ay = in.SignedBits(n);
            }
            records.push_back(r);
            continue;
        }
        const uint32_t flags = in.Bits(5);
        if (flags == 0) break;
        r.NewStyles = (flags & 16) != 0 && newStyles;
        r.HasLine = (flags & 8) != 0;
        r.HasFill1 = (flags & 4) != 0;
        r.HasFill0 = (flags & 2) != 0;
        r.HasMove = (flags & 1) != 0;
        if (r.HasMove) {
            const int n = static_cast<int>(in.Bits(5));
            r.MoveX = in.SignedBits(n);
            r.MoveY = in.SignedBits(n);
        }
        const uint32_t fill0 = r.HasFill0 ? in.Bits(group.FillBits) : 0;
        const uint32_t fill1 = r.HasFill1 ? in.Bits(group.FillBits) : 0;
        const uint32_t line = r.HasLine ? in.Bits(group.LineBits) : 0;
        if (r.NewStyles) {
            in.Align();
            group = newStyles();
            // The styles of the old group are gone: what this record does not set is none.
            r.HasFill0 = r.HasFill1 = r.HasLine = true;
        }
        r.Fill0 = Flatten(fill0, group.FillBase, group.FillCount);
        r.Fill1 = Flatten(fill1, group.FillBase, group.FillCount);
        r.Line = Flatten(line, group.LineBase, group.LineCount);
        records.push_back(r);
    }
    in.Align();
    return records;
}

// Turns records into paths: a new path at every style change or move.
class PathBuilder {
public:
    explicit PathBuilder(std::vector<Path>& paths) : paths_(paths) {}

    void Style(const Record& r) {
        if (r.HasMove) pen_ = {static_cast<float>(r.MoveX), static_cast<float>(r.MoveY)};
        if (r.HasFill0) fill0_ = r.Fill0;
        if (r.HasFill1) fill1_ = r.Fill1;
        if (r.HasLine) line_ = r.Line;
        Begin();
    }
    // Moves the pen only (the end shape of a morph takes its styles from the start).
    void MoveOnly(const Record& r) {
        if (r.HasMove) pen_ = {static_cast<float>(r.MoveX), static_cast<float>(r.MoveY)};
    }
    void Begin() {
        if (!paths_.empty() && paths_.back().Edges.empty()) paths_.pop_back();
        Path p;
        p.Fill0 = fill0_;
        p.Fill1 = fill1_;
        p.Line = line_;
        p.Start = pen_;
        paths_.push_back(p);
    }
    void Add(const Edge& e) {
        if (paths_.empty()) Begin();
        paths_.back().Edges.push_back(e);
        pen_ = e.To;
    }
    PointF Pen() const { return pen_; }
    void Finish() {
        if (!paths_.empty() && paths_.back().Edges.empty()) paths_.pop_back();
    }

private:
    std::vector<Path>& paths_;
    PointF pen_;
    uint32_t fill0_ = 0, fill1_ = 0, line_ = 0;
};

Edge EdgeFrom(PointF pen, const Record& r) {
    Edge e;
    e.Curved = r.Curved;
    if (r.Curved) {
        e.Control = {pen.X + static_cast<float>(r.Cx), pen.Y + static_cast<float>(r.Cy)};
        e.To = {e.Control.X + static_cast<float>(r.Ax), e.Control.Y + static_cast<float>(r.Ay)};
    } else {
        e.To = {pen.X + static_cast<float>(r.Ax), pen.Y + static_cast<float>(r.Ay)};
    }
    return e;
}

void BuildPaths(const std::vector<Record>& records, std::vector<Path>& paths) {
    PathBuilder b(paths);
    for (const Record& r : records) {
        if (r.IsEdge) {
            b.Add(EdgeFrom(b.Pen(), r));
        } else {
            b.Style(r);
        }
    }
    b.Finish();
}

// A straight edge as a curve: its control point at its middle.
Edge AsCurve(PointF from, Edge e) {
    if (!e.Curved) {
        e.Curved = true;
        e.Control = {(from.X + e.To.X) / 2, (from.Y + e.To.Y) / 2};
    }
    return e;
}

TwipsRect BoundsOf(const std::vector<Path>& paths) {
    bool any = false;
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    auto add = [&](PointF p) {
        if (!any) {
            x0 = x1 = p.X;
            y0 = y1 = p.Y;
            any = true;
        }
        x0 = std::min(x0, p.X), x1 = std::max(x1, p.X);
        y0 = std::min(y0, p.Y), y1 = std::max(y1, p.Y);
    };
    for (const Path& p : paths) {
        add(p.Start);
        for (const Edge& e : p.Edges) {
            if (e.Curved) add(e.Control);
            add(e.To);
        }
    }
    return {static_cast<int32_t>(std::floor(x0)), static_cast<int32_t>(std::ceil(x1)),
            static_cast<int32_t>(std::floor(y0)), static_cast<int32_t>(std::ceil(y1))};
}

// ---- morph styles ---------------------------------------------------------------------

void ReadMorphFill(MovieStream& in, uint8_t version, FillStyle& start, FillStyle& end) {
    const uint8_t type = in.U8();
    switch (type) {
        case 0x00:
            start.Kind = end.Kind = FillKind::Solid;
            start.Color = in.RgbaColor();
            end.Color = in.RgbaColor();
            break;
        case 0x10:
        case 0x12:
        case 0x13: {
            start.Kind = end.Kind = type == 0x10 ? FillKind::LinearGradient
                                                 : type == 0x12 ? FillKind::RadialGradient : FillKind::FocalGradient;
            start.FillMatrix = in.ReadMatrix();
            end.FillMatrix = in.ReadMatrix();
            const uint8_t head = in.U8();
            start.Gradients.SpreadMode = end.Gradients.SpreadMode = SpreadOf(head >> 6);
            start.Gradients.InterpolationMode = end.Gradients.InterpolationMode =
                ((head >> 4) & 3) == 1 ? Gradient::Interpolation::LinearRgb : Gradient::Interpolation::Rgb;
            const int count = head & 15;
            for (int i = 0; i < count; ++i) {
                GradientStop a, b;
                a.Ratio = in.U8();
                a.Color = in.RgbaColor();
                b.Ratio = in.U8();
                b.Color = in.RgbaColor();
                start.Gradients.Stops.push_back(a);
                end.Gradients.Stops.push_back(b);
            }
            if (type == 0x13) {
                start.Gradients.FocalPoint = std::clamp(in.Fixed8(), -1.0f, 1.0f);
                end.Gradients.FocalPoint = std::clamp(in.Fixed8(), -1.0f, 1.0f);
            }
            CheckStops(start);
            CheckStops(end);
            break;
        }
        case 0x40:
        case 0x41:
        case 0x42:
        case 0x43:
            SetBitmapKind(start, type, version);
            SetBitmapKind(end, type, version);
            start.BitmapId = end.BitmapId = in.U16();
            start.FillMatrix = in.ReadMatrix();
            end.FillMatrix = in.ReadMatrix();
            break;
        default:
            throw MovieFault("a morph shape has an unknown fill style");
    }
}

void ReadMorphLine(MovieStream& in, int kind, uint8_t version, LineStyle& start, LineStyle& end) {
    start.Width = in.U16();
    end.Width = in.U16();
    if (kind == 1) {
        start.Color = in.RgbaColor();
        end.Color = in.RgbaColor();
        return;
    }
    const bool hasFill = ReadLineFlags(in, start);
    end.StartCap = start.StartCap;
    end.EndCap = start.EndCap;
    end.JoinStyle = start.JoinStyle;
    end.MiterLimit = start.MiterLimit;
    end.NoClose = start.NoClose;
    if (hasFill) {
        ReadMorphFill(in, version, start.Fill, end.Fill);
        if (start.Fill.Kind == FillKind::Solid) {
            start.Color = start.Fill.Color;
            end.Color = end.Fill.Color;
        } else {
            start.HasFill = end.HasFill = true;
        }
    } else {
        start.Color = in.RgbaColor();
        end.Color = in.RgbaColor();
    }
}

}  // namespace

Shape ReadShape(MovieStream& in, int kind, uint8_t version) {
    Shape shape;
    shape.Bounds = in.Rect();
    if (kind == 4) {
        in.Rect();  // edge bounds
        shape.NonZeroWinding = (in.U8() & 0x04) != 0;  // then whether strokes scale, which the styles say
    }
    StyleGroup group = ReadStyles(in, kind, version, shape);
    const auto records = ReadRecords(in, group, [&] { return ReadStyles(in, kind, version, shape); });
    BuildPaths(records, shape.Paths);
    return shape;
}

Shape ReadGlyphShape(MovieStream& in) {
    Shape shape;
    FillStyle black;
    black.Color = Rgba{0, 0, 0, 255};
    shape.Fills.push_back(black);
    StyleGroup group;
    group.FillCount = 1;
    group.FillBits = static_cast<int>(in.Bits(4));
    group.LineBits = static_cast<int>(in.Bits(4));
    auto records = ReadRecords(in, group, nullptr);
    for (Record& r : records) r.Line = 0;
    BuildPaths(records, shape.Paths);
    shape.Bounds = BoundsOf(shape.Paths);
    return shape;
}

MorphShape ReadMorphShape(MovieStream& in, int kind, uint8_t version) {
    MorphShape morph;
    morph.Start.Bounds = in.Rect();
    morph.End.Bounds = in.Rect();
    if (kind == 2) {
        in.Rect();  // start and end edge bounds
        in.Rect();
        in.U8();    // stroke scaling flags
    }
    const uint32_t offset = in.U32();
    const size_t offsetBase = in.Position();
    StyleGroup group;
    group.FillCount = StyleCount(in, true);
    for (size_t i = 0; i < group.FillCount; ++i) {
        FillStyle a, b;
        ReadMorphFill(in, version, a, b);
        morph.Start.Fills.push_back(a);
        morph.End.Fills.push_back(b);
    }
    group.LineCount = StyleCount(in, true);
    for (size_t i = 0; i < group.LineCount; ++i) {
        LineStyle a, b;
        ReadMorphLine(in, kind, version, a, b);
        morph.Start.Lines.push_back(a);
        morph.End.Lines.push_back(b);
    }
    group.FillBits = static_cast<int>(in.Bits(4));
    group.LineBits = static_cast<int>(in.Bits(4));
    const auto start = ReadRecords(in, group, nullptr);

    // The end edges: where the offset says, when it says something usable; else right
    // after the start edges.
    MovieStream endIn = in;
    if (offset != 0 && offset <= in.Size() - offsetBase) endIn = MovieStream(in.Data().subspan(offsetBase + offset));
    StyleGroup endGroup;
    endGroup.FillBits = static_cast<int>(endIn.Bits(4));
    endGroup.LineBits = static_cast<int>(endIn.Bits(4));
    const auto end = ReadRecords(endIn, endGroup, nullptr);

    // Edge by edge: the end shape's style changes only move its pen; a start edge with no
    // end edge left keeps its own place.
    PathBuilder a(morph.Start.Paths), b(morph.End.Paths);
    size_t j = 0;
    for (const Record& r : start) {
        if (!r.IsEdge) {
            a.Style(r);
            if (j < end.size() && !end[j].IsEdge) b.MoveOnly(end[j++]);
            Record styles = r;
            styles.HasMove = false;
            b.Style(styles);
            continue;
        }
        while (j < end.size() && !end[j].IsEdge) b.MoveOnly(end[j++]);
        const PointF fromA = a.Pen(), fromB = b.Pen();
        Edge ea = EdgeFrom(fromA, r);
        Edge eb;
        if (j < end.size()) {
            eb = EdgeFrom(fromB, end[j++]);
        } else {
            eb = ea;
            if (ea.Curved) eb.Control = {ea.Control.X - fromA.X + fromB.X, ea.Control.Y - fromA.Y + fromB.Y};
            eb.To = {ea.To.X - fromA.X + fromB.X, ea.To.Y - fromA.Y + fromB.Y};
        }
        if (ea.Curved != eb.Curved) {
            ea = AsCurve(fromA, ea);
            eb = AsCurve(fromB, eb);
        }
        a.Add(ea);
        b.Add(eb);
    }
    // Both builders drop their last path alike (it is empty in both or in neither).
    a.Finish();
    b.Finish();
    return morph;
}

}  // namespace kv::movies
