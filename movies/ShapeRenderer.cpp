#include "movies/ShapeRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "common/Error.h"
#include "movies/Paint.h"
#include "movies/Rasterizer.h"
#include "movies/Stroker.h"

namespace kv::movies {

namespace {

bool Less(PointF a, PointF b) { return a.X < b.X || (a.X == b.X && a.Y < b.Y); }

// What one drawing needs between calls, kept so that drawing allocates nothing once warm.
struct Scratch {
    Rasterizer raster;
    Stroker stroker;
    Paint paint;
    std::vector<PointF> line;
    std::vector<PointF> starts, ends, looseStarts, looseEnds;
    std::vector<uint32_t> layer;  // the fills of a shape with several, before they go over the target
    std::vector<uint8_t> sums;    // the coverage each layer pixel holds
};

Scratch& Local() {
    thread_local Scratch scratch;
    return scratch;
}

// Adds the edges that bound fill style `style`: those with it on their left as they run,
// those with it on their right turned round. A region whose edges do not close (a damaged
// shape) is closed with straight lines from each loose end to a loose start.
void AddFillEdges(Scratch& s, const Shape& shape, uint32_t style, const Matrix& m) {
    s.starts.clear();
    s.ends.clear();
    for (const Path& path : shape.Paths) {
        const bool left = path.Fill0 == style, right = path.Fill1 == style;
        if (left == right || path.Edges.empty()) continue;  // not this style, or on both sides
        PointF from = path.Start;
        PointF p = m.Apply(from);
        for (const Edge& e : path.Edges) {
            const PointF q = m.Apply(e.To);
            if (e.Curved) {
                const PointF c = m.Apply(e.Control);
                left ? s.raster.AddQuad(p, c, q) : s.raster.AddQuad(q, c, p);
            } else {
                left ? s.raster.AddLine(p, q) : s.raster.AddLine(q, p);
            }
            p = q;
        }
        const PointF to = path.Edges.back().To;
        s.starts.push_back(left ? from : to);
        s.ends.push_back(left ? to : from);
    }
    std::sort(s.starts.begin(), s.starts.end(), Less);
    std::sort(s.ends.begin(), s.ends.end(), Less);
    if (s.starts == s.ends) return;
    s.looseStarts.clear();
    s.looseEnds.clear();
    std::set_difference(s.starts.begin(), s.starts.end(), s.ends.begin(), s.ends.end(),
                        std::back_inserter(s.looseStarts), Less);
    std::set_difference(s.ends.begin(), s.ends.end(), s.starts.begin(), s.starts.end(),
                        std::back_inserter(s.looseEnds), Less);
    const size_t n = std::min(s.looseStarts.size(), s.looseEnds.size());
    for (size_t i = 0; i < n; ++i) s.raster.AddLine(m.Apply(s.looseEnds[i]), m.Apply(s.looseStarts[i]));
}

// Pixels a twip of the line's width: the shape's scale, or only the stage's along the
// directions the line does not scale in.
float WidthScale(const LineStyle& line, const Matrix& m, float stageScale) {
    if (!(line.NoHScale || line.NoVScale) || !(stageScale > 0)) return std::sqrt(std::fabs(m.Determinant()));
    const float sx = line.NoHScale ? stageScale : std::hypot(m.A, m.B);
    const float sy = line.NoVScale ? stageScale : std::hypot(m.C, m.D);
    return std::sqrt(sx * sy);
}

StrokeStyle StyleOf(const LineStyle& line, const Matrix& m, float stageScale) {
    StrokeStyle st;
    const float scale = WidthScale(line, m, stageScale);
    float width = static_cast<float>(line.Width) * scale;
    if (!(width >= 1)) width = 1;  // hairlines and thin lines: one pixel
    st.HalfWidth = width * 0.5f;
    st.StartCap = line.StartCap;
    st.EndCap = line.EndCap;
    st.JoinStyle = line.JoinStyle;
    st.MiterLimit = line.MiterLimit;
    return st;
}

// Strokes paths [first, last), all of line style `line`: a path that starts where the one
// before it ended continues its polyline.
void AddLineEdges(Scratch& s, const Shape& shape, size_t first, size_t last, const LineStyle& line, const Matrix& m,
                  float stageScale) {
    const StrokeStyle st = StyleOf(line, m, stageScale);
    s.line.clear();
    PointF end{};
    auto flush = [&] {
        if (!s.line.empty()) s.stroker.Stroke(s.line.data(), s.line.size(), !line.NoClose, st, s.raster);
        s.line.clear();
    };
    for (size_t i = first; i < last; ++i) {
        const Path& path = shape.Paths[i];
        if (path.Edges.empty()) continue;
        if (s.line.empty() || !(path.Start == end)) {
            flush();
            s.line.push_back(m.Apply(path.Start));
        }
        for (const Edge& e : path.Edges) {
            const PointF q = m.Apply(e.To);
            if (e.Curved)
                FlattenQuad(s.line.back(), m.Apply(e.Control), q, kCurveTolerance, s.line);
            else
                s.line.push_back(q);
        }
        end = path.Edges.back().To;
    }
    flush();
}

class PaintSink final : public RowSink {
public:
    PaintSink(Bitmap& target, Paint& paint, const CoverageMask* mask) : target_(target), paint_(paint), mask_(mask) {}
    void Row(int y, const CoverageSpan* spans, size_t count) override {
        paint_.Row(target_.ScanLine(y), y, spans, count, mask_ ? mask_->Row(y) : nullptr);
    }

private:
    Bitmap& target_;
    Paint& paint_;
    const CoverageMask* mask_;
};

class MaskSink final : public RowSink {
public:
    explicit MaskSink(CoverageMask& mask) : mask_(mask) {}
    void Row(int y, const CoverageSpan* spans, size_t count) override {
        uint8_t* row = mask_.Row(y);
        for (size_t s = 0; s < count; ++s) {
            const CoverageSpan& span = spans[s];
            uint8_t* m = row + span.X;
            const int len = span.Len;
            int i = 0;
            if (span.Covers) {
#if defined(__SSE2__)
                for (; i + 16 <= len; i += 16) {
                    auto* at = reinterpret_cast<__m128i*>(m + i);
                    _mm_storeu_si128(at, _mm_max_epu8(_mm_loadu_si128(at),
                                                      _mm_loadu_si128(reinterpret_cast<const __m128i*>(span.Covers + i))));
                }
#endif
                for (; i < len; ++i) m[i] = std::max(m[i], span.Covers[i]);
            } else if (span.Cover == 255) {
                std::memset(m, 255, static_cast<size_t>(len));
            } else {
#if defined(__SSE2__)
                const __m128i cover = _mm_set1_epi8(static_cast<char>(span.Cover));
                for (; i + 16 <= len; i += 16) {
                    auto* at = reinterpret_cast<__m128i*>(m + i);
                    _mm_storeu_si128(at, _mm_max_epu8(_mm_loadu_si128(at), cover));
                }
#endif
                for (; i < len; ++i) m[i] = std::max(m[i], span.Cover);
            }
        }
    }

private:
    CoverageMask& mask_;
};

class LayerSink final : public RowSink {
public:
    LayerSink(Scratch& s, const Rect& box, size_t stride, const CoverageMask* mask)
        : s_(s), box_(box), stride_(stride), mask_(mask) {}
    void Row(int y, const CoverageSpan* spans, size_t count) override {
        const size_t offset = static_cast<size_t>(y - box_.Top) * stride_;
        s_.paint.LayerRow(s_.layer.data() + offset, s_.sums.data() + offset, y, spans, count,
                          mask_ ? mask_->Row(y) : nullptr);
    }

private:
    Scratch& s_;
    Rect box_;
    size_t stride_;
    const CoverageMask* mask_;
};

// Whether edges bound more than one fill style: then neighbouring fills share pixels.
bool SeveralFills(const Shape& shape) {
    uint32_t seen = 0;
    const size_t n = shape.Fills.size();
    for (const Path& path : shape.Paths) {
        if (path.Fill0 == path.Fill1 || path.Edges.empty()) continue;
        for (uint32_t f : {path.Fill0, path.Fill1}) {
            if (f == 0 || f > n) continue;
            if (seen == 0)
                seen = f;
            else if (f != seen)
                return true;
        }
    }
    return false;
}

// The pixels the shape's fills can reach, inside `clip`.
Rect FillBounds(const Shape& shape, const Matrix& m, const Rect& clip) {
    double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    auto add = [&](PointF p) {
        const PointF q = m.Apply(p);
        if (!std::isfinite(q.X) || !std::isfinite(q.Y)) return;
        minX = std::min<double>(minX, q.X);
        maxX = std::max<double>(maxX, q.X);
        minY = std::min<double>(minY, q.Y);
        maxY = std::max<double>(maxY, q.Y);
    };
    for (const Path& path : shape.Paths) {
        if (path.Fill0 == path.Fill1) continue;
        add(path.Start);
        for (const Edge& e : path.Edges) {
            add(e.To);
            if (e.Curved) add(e.Control);
        }
    }
    if (!(minX <= maxX && minY <= maxY)) return {};
    auto pixel = [](double v, int32_t lo, int32_t hi) { return static_cast<int32_t>(std::clamp(v, static_cast<double>(lo), static_cast<double>(hi))); };
    // Every edge lies within the points' hull: none is left of the box to cover pixels right of it.
    const Rect box{pixel(std::floor(minX), clip.Left, clip.Right), pixel(std::floor(minY), clip.Top, clip.Bottom),
                   pixel(std::ceil(maxX) + 1, clip.Left, clip.Right), pixel(std::ceil(maxY) + 1, clip.Top, clip.Bottom)};
    return box.IsEmpty() ? Rect{} : box;
}

// The lines, consecutive paths of one line style as one stroke, each handed to `draw`
// once its polygons are in the rasterizer.
template <typename Draw>
void ForEachLine(Scratch& s, const Shape& shape, const Matrix& m, float stageScale, const Rect& clip, Draw&& draw) {
    const size_t n = shape.Paths.size();
    for (size_t i = 0; i < n;) {
        const uint32_t style = shape.Paths[i].Line;
        size_t j = i + 1;
        while (j < n && shape.Paths[j].Line == style) ++j;
        if (style != 0 && style <= shape.Lines.size()) {
            const LineStyle& line = shape.Lines[style - 1];
            s.raster.Reset(clip);
            AddLineEdges(s, shape, i, j, line, m, stageScale);
            if (s.raster.HasEdges()) draw(line);
        }
        i = j;
    }
}

}  // namespace

void DrawShape(Bitmap& target, const Shape& shape, const DrawParams& params) {
    Rect clip{0, 0, target.Width(), target.Height()};
    if (!params.ClipBox.IsEmpty()) clip = clip.Intersect(params.ClipBox);
    if (params.Clip) clip = clip.Intersect(Rect{0, 0, params.Clip->Width(), params.Clip->Height()});
    if (clip.IsEmpty()) return;
    Scratch& s = Local();
    const Matrix& m = params.ToPixels;
    PaintSink sink(target, s.paint, params.Clip);
    const FillRule rule = shape.NonZeroWinding ? FillRule::NonZero : FillRule::EvenOdd;

    const Rect box = SeveralFills(shape) ? FillBounds(shape, m, clip) : Rect{};
    if (!box.IsEmpty()) {
        // The fills gather in a layer first, so that the edges they share leave no seam.
        const size_t stride = static_cast<size_t>(clip.Right);
        const size_t size = stride * static_cast<size_t>(box.Height());
        if (s.layer.size() < size) {
            s.layer.resize(size);
            s.sums.resize(size);
        }
        for (int y = 0; y < box.Height(); ++y) {
            const size_t at = static_cast<size_t>(y) * stride + static_cast<size_t>(box.Left);
            std::fill_n(s.layer.data() + at, box.Width(), 0u);
            std::fill_n(s.sums.data() + at, box.Width(), uint8_t{0});
        }
        LayerSink layer(s, box, stride, params.Clip);
        for (size_t f = 0; f < shape.Fills.size(); ++f) {
            s.raster.Reset(box);
            AddFillEdges(s, shape, static_cast<uint32_t>(f + 1), m);
            if (s.raster.HasEdges() && s.paint.Prepare(shape.Fills[f], params, box)) s.raster.Sweep(layer, rule);
        }
        for (int y = box.Top; y < box.Bottom; ++y)
            CompositeLayer(target.ScanLine(y) + static_cast<size_t>(box.Left) * 4,
                           s.layer.data() + static_cast<size_t>(y - box.Top) * stride + static_cast<size_t>(box.Left),
                           box.Width());
    } else {
        for (size_t f = 0; f < shape.Fills.size(); ++f) {
            s.raster.Reset(clip);
            AddFillEdges(s, shape, static_cast<uint32_t>(f + 1), m);
            if (s.raster.HasEdges() && s.paint.Prepare(shape.Fills[f], params, clip)) s.raster.Sweep(sink, rule);
        }
    }
    ForEachLine(s, shape, m, params.StageScale, clip, [&](const LineStyle& line) {
        if (line.HasFill) {
            if (!s.paint.Prepare(line.Fill, params, clip)) return;
        } else {
            s.paint.PrepareSolid(line.Color, params.Colors, clip);
        }
        s.raster.Sweep(sink);
    });
}

void DrawShapeToMask(CoverageMask& mask, const Shape& shape, const Matrix& toPixels, float stageScale) {
    const Rect clip{0, 0, mask.Width(), mask.Height()};
    if (clip.IsEmpty()) return;
    Scratch& s = Local();
    MaskSink sink(mask);
    // All fills as one region: an edge between two fills is added once each way and drops out.
    s.raster.Reset(clip);
    for (size_t f = 0; f < shape.Fills.size(); ++f) AddFillEdges(s, shape, static_cast<uint32_t>(f + 1), toPixels);
    s.raster.Sweep(sink, shape.NonZeroWinding ? FillRule::NonZero : FillRule::EvenOdd);
    ForEachLine(s, shape, toPixels, stageScale, clip, [&](const LineStyle&) { s.raster.Sweep(sink); });
}

}  // namespace kv::movies
