#include "movies/Stroker.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kv::movies {
namespace {

constexpr float kSamePoint = 1e-4f;  // pixels

PointF Sub(PointF a, PointF b) { return {a.X - b.X, a.Y - b.Y}; }
PointF Add(PointF a, PointF b) { return {a.X + b.X, a.Y + b.Y}; }
PointF Mul(PointF a, float k) { return {a.X * k, a.Y * k}; }
float Dot(PointF a, PointF b) { return a.X * b.X + a.Y * b.Y; }
float Cross(PointF a, PointF b) { return a.X * b.Y - a.Y * b.X; }
float Length(PointF a) { return std::sqrt(a.X * a.X + a.Y * a.Y); }
PointF Perp(PointF d) { return {-d.Y, d.X}; }
PointF Unit(PointF a) {
    const float l = Length(a);
    return {a.X / l, a.Y / l};
}

}  // namespace

void Stroker::Stroke(const PointF* points, size_t count, bool joinEnds, const StrokeStyle& style, Rasterizer& out) {
    points_.clear();
    for (size_t i = 0; i < count; ++i) {
        const PointF p = points[i];
        if (!std::isfinite(p.X) || !std::isfinite(p.Y)) continue;
        if (!points_.empty() && Length(Sub(p, points_.back())) < kSamePoint) continue;
        points_.push_back(p);
    }
    if (points_.empty()) return;
    bool closed = false;
    if (joinEnds && points_.size() > 1 && Length(Sub(points_.back(), points_.front())) < kSamePoint) {
        points_.pop_back();
        closed = points_.size() > 1;
    }
    const float h = style.HalfWidth;
    if (!(h > 0)) return;
    const size_t m = points_.size();
    if (m == 1) {
        // A line that goes nowhere: its two caps make a dot.
        Cap(points_[0], {1, 0}, style.EndCap, h, out);
        Cap(points_[0], {-1, 0}, style.StartCap, h, out);
        return;
    }
    const size_t segments = closed ? m : m - 1;
    auto direction = [&](size_t i) { return Unit(Sub(points_[(i + 1) % m], points_[i])); };
    PointF quad[4];
    for (size_t i = 0; i < segments; ++i) {
        const PointF a = points_[i], b = points_[(i + 1) % m];
        const PointF n = Mul(Perp(direction(i)), h);
        quad[0] = Add(a, n);
        quad[1] = Add(b, n);
        quad[2] = Sub(b, n);
        quad[3] = Sub(a, n);
        out.AddPolygon(quad, 4);
    }
    if (closed) {
        for (size_t i = 0; i < m; ++i) Join(points_[i], direction((i + m - 1) % m), direction(i), style, out);
    } else {
        for (size_t i = 1; i + 1 < m; ++i) Join(points_[i], direction(i - 1), direction(i), style, out);
        Cap(points_[0], Mul(direction(0), -1), style.StartCap, h, out);
        Cap(points_[m - 1], direction(m - 2), style.EndCap, h, out);
    }
}

// Appends the points of an arc around `centre` that starts at centre + from (not
// appended) and turns by `angle` radians, within the curve tolerance of the circle.
void Stroker::Arc(PointF centre, PointF from, float angle, float h) {
    const double step = h > kCurveTolerance ? 2 * std::acos(1 - kCurveTolerance / h) : std::numbers::pi / 2;
    const double steps = std::ceil(std::fabs(angle) / step);
    const int n = steps >= 1 ? static_cast<int>(std::min(steps, 256.0)) : 1;
    for (int k = 1; k <= n; ++k) {
        const double a = angle * k / n, c = std::cos(a), s = std::sin(a);
        poly_.push_back({static_cast<float>(centre.X + from.X * c - from.Y * s),
                         static_cast<float>(centre.Y + from.X * s + from.Y * c)});
    }
}

void Stroker::Join(PointF p, PointF d0, PointF d1, const StrokeStyle& style, Rasterizer& out) {
    const float cross = Cross(d0, d1), dot = Dot(d0, d1);
    if (cross == 0 && dot > 0) return;  // straight on
    const float h = style.HalfWidth;
    // The outer side of the turn, where the segments' ends leave a gap.
    const float side = cross > 0 ? -1.0f : 1.0f;
    const PointF n0 = Mul(Perp(d0), h * side), n1 = Mul(Perp(d1), h * side);
    const PointF a = Add(p, n0), b = Add(p, n1);
    poly_.clear();
    poly_.push_back(p);
    poly_.push_back(a);
    switch (style.JoinStyle) {
    case LineStyle::Join::Round:
        Arc(p, n0, std::atan2(cross, dot), h);
        poly_.back() = b;
        break;
    case LineStyle::Join::Bevel:
        poly_.push_back(b);
        break;
    case LineStyle::Join::Miter: {
        const float limit = std::max(style.MiterLimit, 1.0f) * 2 * h;
        const float halfCos = std::sqrt(std::max(0.0f, (1 + dot) * 0.5f));  // cosine of half the turn
        PointF bisector = Add(n0, n1);
        const float bl = Length(bisector);
        bisector = bl > h * 1e-4f ? Mul(bisector, 1 / bl) : d0;
        if (halfCos > 0 && h <= limit * halfCos) {
            poly_.push_back(Add(p, Mul(bisector, h / halfCos)));
            poly_.push_back(b);
            break;
        }
        // Cut off across the bisector, `limit` from the joint.
        const float along0 = Dot(d0, bisector), along1 = -Dot(d1, bisector);
        if (along0 > 1e-6f && along1 > 1e-6f) {
            poly_.push_back(Add(a, Mul(d0, (limit - Dot(n0, bisector)) / along0)));
            poly_.push_back(Sub(b, Mul(d1, (limit - Dot(n1, bisector)) / along1)));
        }
        poly_.push_back(b);
        break;
    }
    }
    out.AddPolygon(poly_.data(), poly_.size());
}

void Stroker::Cap(PointF p, PointF d, LineStyle::Cap cap, float h, Rasterizer& out) {
    const PointF n = Mul(Perp(d), h);
    poly_.clear();
    switch (cap) {
    case LineStyle::Cap::None:
        return;
    case LineStyle::Cap::Square: {
        const PointF ahead = Mul(d, h);
        poly_.push_back(Add(p, n));
        poly_.push_back(Add(Add(p, n), ahead));
        poly_.push_back(Add(Sub(p, n), ahead));
        poly_.push_back(Sub(p, n));
        break;
    }
    case LineStyle::Cap::Round:
        poly_.push_back(Add(p, n));
        Arc(p, n, -std::numbers::pi_v<float>, h);
        poly_.back() = Sub(p, n);
        break;
    }
    out.AddPolygon(poly_.data(), poly_.size());
}

}  // namespace kv::movies
