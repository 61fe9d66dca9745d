#pragma once
// The movie's small value types: colours, 2-D affine matrices, colour transforms and
// rectangles. Coordinates are in twips (1/20 pixel) unless a name says otherwise.
#include <algorithm>
#include <cmath>
#include <cstdint>

namespace kv::movies {

// A straight (not premultiplied) colour.
struct Rgba {
    uint8_t R = 0, G = 0, B = 0, A = 255;
    friend constexpr bool operator==(const Rgba&, const Rgba&) = default;
};

struct PointF {
    float X = 0, Y = 0;
    friend constexpr bool operator==(const PointF&, const PointF&) = default;
};

// x' = A*x + C*y + Tx,  y' = B*x + D*y + Ty
// (the movie's ScaleX, RotateSkew0, RotateSkew1, ScaleY, TranslateX, TranslateY).
struct Matrix {
    float A = 1, B = 0, C = 0, D = 1, Tx = 0, Ty = 0;

    constexpr PointF Apply(PointF p) const { return {A * p.X + C * p.Y + Tx, B * p.X + D * p.Y + Ty}; }
    // this after inner: (this * inner).Apply(p) == this->Apply(inner.Apply(p)).
    constexpr Matrix operator*(const Matrix& inner) const {
        return {A * inner.A + C * inner.B,         B * inner.A + D * inner.B,
                A * inner.C + C * inner.D,         B * inner.C + D * inner.D,
                A * inner.Tx + C * inner.Ty + Tx,  B * inner.Tx + D * inner.Ty + Ty};
    }
    constexpr float Determinant() const { return A * D - B * C; }
    // The inverse; a singular matrix gives the zero matrix (it maps nothing anywhere).
    constexpr Matrix Inverse() const {
        const float det = Determinant();
        if (det == 0) return {0, 0, 0, 0, 0, 0};
        const float a = D / det, b = -B / det, c = -C / det, d = A / det;
        return {a, b, c, d, -(a * Tx + c * Ty), -(b * Tx + d * Ty)};
    }
    static constexpr Matrix Translate(float x, float y) { return {1, 0, 0, 1, x, y}; }
    static constexpr Matrix Scale(float sx, float sy) { return {sx, 0, 0, sy, 0, 0}; }
    friend constexpr bool operator==(const Matrix&, const Matrix&) = default;
};

// A colour transform: each channel c becomes clamp(c * Mul + Add), in R, G, B, A order,
// with Add in 0..255 units.
struct ColorTransform {
    float Mul[4] = {1, 1, 1, 1};
    float Add[4] = {0, 0, 0, 0};

    Rgba Apply(Rgba c) const {
        auto one = [&](uint8_t v, int i) {
            return static_cast<uint8_t>(std::clamp(std::lround(v * Mul[i] + Add[i]), 0L, 255L));
        };
        return {one(c.R, 0), one(c.G, 1), one(c.B, 2), one(c.A, 3)};
    }
    // this after inner: applying the result equals applying inner, then this.
    ColorTransform operator*(const ColorTransform& inner) const {
        ColorTransform r;
        for (int i = 0; i < 4; ++i) {
            r.Mul[i] = Mul[i] * inner.Mul[i];
            r.Add[i] = Add[i] + Mul[i] * inner.Add[i];
        }
        return r;
    }
    bool IsIdentity() const {
        for (int i = 0; i < 4; ++i)
            if (Mul[i] != 1 || Add[i] != 0) return false;
        return true;
    }
    friend bool operator==(const ColorTransform&, const ColorTransform&) = default;
};

// A rectangle as the movie stores one: minimum and maximum corners, in twips.
struct TwipsRect {
    int32_t XMin = 0, XMax = 0, YMin = 0, YMax = 0;
    constexpr int32_t Width() const { return XMax - XMin; }
    constexpr int32_t Height() const { return YMax - YMin; }
    friend constexpr bool operator==(const TwipsRect&, const TwipsRect&) = default;
};

}  // namespace kv::movies
