#include "movies/Shape.h"

#include <algorithm>
#include <cmath>

namespace kv::movies {
namespace {

float Mix(float a, float b, float t) { return a + (b - a) * t; }

uint8_t Mix8(uint8_t a, uint8_t b, float t) {
    return static_cast<uint8_t>(std::clamp(std::lround(Mix(a, b, t)), 0L, 255L));
}

int32_t Mix32(int32_t a, int32_t b, float t) {
    return static_cast<int32_t>(std::lround(Mix(static_cast<float>(a), static_cast<float>(b), t)));
}

Rgba Mix(Rgba a, Rgba b, float t) { return {Mix8(a.R, b.R, t), Mix8(a.G, b.G, t), Mix8(a.B, b.B, t), Mix8(a.A, b.A, t)}; }

PointF Mix(PointF a, PointF b, float t) { return {Mix(a.X, b.X, t), Mix(a.Y, b.Y, t)}; }

Matrix Mix(const Matrix& a, const Matrix& b, float t) {
    return {Mix(a.A, b.A, t), Mix(a.B, b.B, t), Mix(a.C, b.C, t), Mix(a.D, b.D, t), Mix(a.Tx, b.Tx, t), Mix(a.Ty, b.Ty, t)};
}

FillStyle Mix(const FillStyle& a, const FillStyle& b, float t) {
    FillStyle f = a;
    f.Color = Mix(a.Color, b.Color, t);
    f.FillMatrix = Mix(a.FillMatrix, b.FillMatrix, t);
    f.Gradients.FocalPoint = Mix(a.Gradients.FocalPoint, b.Gradients.FocalPoint, t);
    const size_t stops = std::min(a.Gradients.Stops.size(), b.Gradients.Stops.size());
    f.Gradients.Stops.resize(stops);
    for (size_t i = 0; i < stops; ++i) {
        f.Gradients.Stops[i].Ratio = Mix8(a.Gradients.Stops[i].Ratio, b.Gradients.Stops[i].Ratio, t);
        f.Gradients.Stops[i].Color = Mix(a.Gradients.Stops[i].Color, b.Gradients.Stops[i].Color, t);
    }
    return f;
}

}  // namespace

Shape MorphAt(const MorphShape& morph, float ratio) {
    const float t = std::clamp(std::isnan(ratio) ? 0.0f : ratio, 0.0f, 1.0f);
    const Shape& a = morph.Start;
    const Shape& b = morph.End;
    Shape s = a;
    s.Bounds = {Mix32(a.Bounds.XMin, b.Bounds.XMin, t), Mix32(a.Bounds.XMax, b.Bounds.XMax, t),
                Mix32(a.Bounds.YMin, b.Bounds.YMin, t), Mix32(a.Bounds.YMax, b.Bounds.YMax, t)};
    // Start and End have the same structure; should they not, what has no partner stays
    // as the start has it.
    for (size_t i = 0; i < s.Fills.size() && i < b.Fills.size(); ++i) s.Fills[i] = Mix(a.Fills[i], b.Fills[i], t);
    for (size_t i = 0; i < s.Lines.size() && i < b.Lines.size(); ++i) {
        LineStyle& l = s.Lines[i];
        l.Width = static_cast<uint16_t>(std::lround(Mix(a.Lines[i].Width, b.Lines[i].Width, t)));
        l.Color = Mix(a.Lines[i].Color, b.Lines[i].Color, t);
        if (l.HasFill) l.Fill = Mix(a.Lines[i].Fill, b.Lines[i].Fill, t);
    }
    for (size_t p = 0; p < s.Paths.size() && p < b.Paths.size(); ++p) {
        Path& path = s.Paths[p];
        const Path& end = b.Paths[p];
        path.Start = Mix(path.Start, end.Start, t);
        for (size_t e = 0; e < path.Edges.size() && e < end.Edges.size(); ++e) {
            Edge& edge = path.Edges[e];
            edge.Control = Mix(edge.Control, end.Edges[e].Control, t);
            edge.To = Mix(edge.To, end.Edges[e].To, t);
        }
    }
    return s;
}

}  // namespace kv::movies
