// Gradient paint: the 256-entry ramp of a gradient's stops under the colour transform,
// and runs of pixels looked up in it (linear, radial, focal; pad, repeat, reflect).
#include <algorithm>
#include <cmath>

#include "movies/Blend.h"
#include "movies/Paint.h"

namespace kv::movies {
namespace {

using namespace blend;

// The ramp entry for position t along the gradient, spread beyond 0..1 as S says.
template <Gradient::Spread S>
inline int SpreadIndex(float t) {
    constexpr float kWhole = 4194304.0f;  // 2^22: beyond, a float has no fraction left to spread
    if constexpr (S == Gradient::Spread::Repeat) {
        if (!(std::fabs(t) < kWhole)) return 0;
        t -= static_cast<float>(static_cast<int>(t));
        if (t < 0) t += 1;
    } else if constexpr (S == Gradient::Spread::Reflect) {
        const float u = std::fabs(t);
        if (!(u < kWhole)) return 0;
        const int k = static_cast<int>(u);
        t = u - static_cast<float>(k);
        if (k & 1) t = 1 - t;
    }
    if (!(t > 0)) return 0;
    if (t >= 1) return 255;
    return static_cast<int>(t * 255.0f + 0.5f);
}

enum class GradientShape : uint8_t { Linear, Radial, Focal };

#if defined(__SSE2__)
// SpreadIndex for four positions at once, with the same arithmetic (and so the same
// entries) as one at a time.
template <Gradient::Spread S>
inline __m128i SpreadIndex4(__m128 t) {
    const __m128 one = _mm_set1_ps(1.0f);
    __m128i valid = _mm_set1_epi32(-1);
    if constexpr (S == Gradient::Spread::Repeat) {
        const __m128 whole = _mm_set1_ps(4194304.0f);
        const __m128 u = _mm_and_ps(t, _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF)));
        valid = _mm_castps_si128(_mm_cmplt_ps(u, whole));
        t = _mm_sub_ps(t, _mm_cvtepi32_ps(_mm_cvttps_epi32(t)));
        t = _mm_add_ps(t, _mm_and_ps(_mm_cmplt_ps(t, _mm_setzero_ps()), one));
    } else if constexpr (S == Gradient::Spread::Reflect) {
        const __m128 whole = _mm_set1_ps(4194304.0f);
        const __m128 u = _mm_and_ps(t, _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF)));
        valid = _mm_castps_si128(_mm_cmplt_ps(u, whole));
        const __m128i k = _mm_cvttps_epi32(u);
        const __m128 f = _mm_sub_ps(u, _mm_cvtepi32_ps(k));
        const __m128 odd = _mm_castsi128_ps(_mm_cmpeq_epi32(_mm_and_si128(k, _mm_set1_epi32(1)), _mm_set1_epi32(1)));
        t = _mm_or_ps(_mm_andnot_ps(odd, f), _mm_and_ps(odd, _mm_sub_ps(one, f)));
    }
    // Below 0 (or undefined) the first entry, from 1 the last; max before min so that an
    // undefined t takes the 0.
    __m128 v = _mm_add_ps(_mm_mul_ps(t, _mm_set1_ps(255.0f)), _mm_set1_ps(0.5f));
    v = _mm_min_ps(_mm_max_ps(v, _mm_setzero_ps()), _mm_set1_ps(255.0f));
    return _mm_and_si128(_mm_cvttps_epi32(v), valid);
}

inline void Lookup4(const uint32_t* ramp, __m128i index, uint32_t* out) {
    alignas(16) int32_t k[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(k), index);
    out[0] = ramp[k[0]];
    out[1] = ramp[k[1]];
    out[2] = ramp[k[2]];
    out[3] = ramp[k[3]];
}
#endif

// One run of gradient pixels from gradient-square point (gx0, gy0), stepping (dx, dy).
template <Gradient::Spread S>
void GradientRun(const uint32_t* ramp, GradientShape shape, float focal, float gx0, float gy0, float dx, float dy,
                 int len, uint32_t* out) {
    constexpr float kHalf = 16384.0f, kInv = 1.0f / 16384.0f;
    int i = 0;
    switch (shape) {
    case GradientShape::Linear: {
        const float t0 = (gx0 + kHalf) * (0.5f * kInv), dt = dx * (0.5f * kInv);
#if defined(__SSE2__)
        const __m128 vt0 = _mm_set1_ps(t0), vdt = _mm_set1_ps(dt);
        for (__m128i k = _mm_setr_epi32(0, 1, 2, 3); i + 4 <= len; i += 4, k = _mm_add_epi32(k, _mm_set1_epi32(4)))
            Lookup4(ramp, SpreadIndex4<S>(_mm_add_ps(vt0, _mm_mul_ps(vdt, _mm_cvtepi32_ps(k)))), out + i);
#endif
        for (; i < len; ++i) out[i] = ramp[SpreadIndex<S>(t0 + dt * static_cast<float>(i))];
        break;
    }
    case GradientShape::Radial:
#if defined(__SSE2__)
        for (__m128i k = _mm_setr_epi32(0, 1, 2, 3); i + 4 <= len; i += 4, k = _mm_add_epi32(k, _mm_set1_epi32(4))) {
            const __m128 fk = _mm_cvtepi32_ps(k), inv = _mm_set1_ps(kInv);
            const __m128 gx = _mm_mul_ps(_mm_add_ps(_mm_set1_ps(gx0), _mm_mul_ps(_mm_set1_ps(dx), fk)), inv);
            const __m128 gy = _mm_mul_ps(_mm_add_ps(_mm_set1_ps(gy0), _mm_mul_ps(_mm_set1_ps(dy), fk)), inv);
            const __m128 t = _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(gx, gx), _mm_mul_ps(gy, gy)));
            Lookup4(ramp, SpreadIndex4<S>(t), out + i);
        }
#endif
        for (; i < len; ++i) {
            const float gx = (gx0 + dx * static_cast<float>(i)) * kInv, gy = (gy0 + dy * static_cast<float>(i)) * kInv;
            out[i] = ramp[SpreadIndex<S>(std::sqrt(gx * gx + gy * gy))];
        }
        break;
    case GradientShape::Focal: {
        // The gradient runs from the focal point (f, 0) to the unit circle: t is how far
        // the point lies along the ray from the focus to where the ray meets the circle.
        const float f = focal, rest = 1 - f * f;
#if defined(__SSE2__)
        for (__m128i k = _mm_setr_epi32(0, 1, 2, 3); i + 4 <= len; i += 4, k = _mm_add_epi32(k, _mm_set1_epi32(4))) {
            const __m128 fk = _mm_cvtepi32_ps(k), inv = _mm_set1_ps(kInv), vf = _mm_set1_ps(f);
            const __m128 ex = _mm_sub_ps(_mm_mul_ps(_mm_add_ps(_mm_set1_ps(gx0), _mm_mul_ps(_mm_set1_ps(dx), fk)), inv), vf);
            const __m128 ey = _mm_mul_ps(_mm_add_ps(_mm_set1_ps(gy0), _mm_mul_ps(_mm_set1_ps(dy), fk)), inv);
            const __m128 dd = _mm_add_ps(_mm_mul_ps(ex, ex), _mm_mul_ps(ey, ey)), fd = _mm_mul_ps(vf, ex);
            const __m128 root = _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(fd, fd), _mm_mul_ps(dd, _mm_set1_ps(rest))));
            const __m128 t = _mm_and_ps(_mm_cmpgt_ps(dd, _mm_setzero_ps()), _mm_div_ps(dd, _mm_sub_ps(root, fd)));
            Lookup4(ramp, SpreadIndex4<S>(t), out + i);
        }
#endif
        for (; i < len; ++i) {
            const float ex = (gx0 + dx * static_cast<float>(i)) * kInv - f;
            const float ey = (gy0 + dy * static_cast<float>(i)) * kInv;
            const float dd = ex * ex + ey * ey, fd = f * ex;
            const float t = dd > 0 ? dd / (std::sqrt(fd * fd + dd * rest) - fd) : 0.0f;
            out[i] = ramp[SpreadIndex<S>(t)];
        }
        break;
    }
    }
}

double SrgbToLinear(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }
double LinearToSrgb(double c) { return c <= 0.0031308 ? c * 12.92 : 1.055 * std::pow(c, 1 / 2.4) - 0.055; }

}  // namespace

void Paint::BuildRamp(const Gradient& gradient, const ColorTransform& colors) {
    const auto& stops = gradient.Stops;
    const bool linear = gradient.InterpolationMode == Gradient::Interpolation::LinearRgb;
    size_t k = 0;
    for (int i = 0; i < 256; ++i) {
        while (k < stops.size() && stops[k].Ratio < i) ++k;
        Rgba c;
        if (k == 0) {
            c = stops.front().Color;
        } else if (k == stops.size()) {
            c = stops.back().Color;
        } else {
            const GradientStop& a = stops[k - 1];
            const GradientStop& b = stops[k];
            const double t = b.Ratio > a.Ratio ? static_cast<double>(i - a.Ratio) / (b.Ratio - a.Ratio) : 1.0;
            auto mix = [&](uint8_t x, uint8_t y, bool curve) {
                double v;
                if (curve) {
                    const double lx = SrgbToLinear(x / 255.0), ly = SrgbToLinear(y / 255.0);
                    v = LinearToSrgb(lx + (ly - lx) * t) * 255.0;
                } else {
                    v = x + (y - x) * t;
                }
                return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L));
            };
            c = {mix(a.Color.R, b.Color.R, linear), mix(a.Color.G, b.Color.G, linear),
                 mix(a.Color.B, b.Color.B, linear), mix(a.Color.A, b.Color.A, false)};
        }
        ramp_[i] = Premultiply(colors.Apply(c));
    }
}

bool Paint::PrepareGradient(const FillStyle& fill, const DrawParams& params) {
    if (fill.Gradients.Stops.empty()) return false;
    kind_ = fill.Kind == FillKind::LinearGradient   ? Kind::Linear
            : fill.Kind == FillKind::RadialGradient ? Kind::Radial
                                                    : Kind::Focal;
    BuildRamp(fill.Gradients, params.Colors);
    opaque_ = std::all_of(std::begin(ramp_), std::end(ramp_), [](uint32_t p) { return p >> 24 == 255; });
    spread_ = fill.Gradients.SpreadMode;
    // A focal point on the circle would leave the gradient undefined beyond it.
    focal_ = std::isfinite(fill.Gradients.FocalPoint) ? std::clamp(fill.Gradients.FocalPoint, -0.998f, 0.998f) : 0;
    inverse_ = (params.ToPixels * fill.FillMatrix).Inverse();
    return true;
}

void Paint::FetchGradient(int x, int y, int len, uint32_t* out) {
    const double px = x + 0.5, py = y + 0.5;
    const float gx0 = static_cast<float>(inverse_.A * px + inverse_.C * py + inverse_.Tx);
    const float gy0 = static_cast<float>(inverse_.B * px + inverse_.D * py + inverse_.Ty);
    const GradientShape shape = kind_ == Kind::Linear   ? GradientShape::Linear
                                : kind_ == Kind::Radial ? GradientShape::Radial
                                                        : GradientShape::Focal;
    switch (spread_) {
    case Gradient::Spread::Pad:
        GradientRun<Gradient::Spread::Pad>(ramp_, shape, focal_, gx0, gy0, inverse_.A, inverse_.B, len, out);
        break;
    case Gradient::Spread::Repeat:
        GradientRun<Gradient::Spread::Repeat>(ramp_, shape, focal_, gx0, gy0, inverse_.A, inverse_.B, len, out);
        break;
    case Gradient::Spread::Reflect:
        GradientRun<Gradient::Spread::Reflect>(ramp_, shape, focal_, gx0, gy0, inverse_.A, inverse_.B, len, out);
        break;
    }
}

}  // namespace kv::movies
