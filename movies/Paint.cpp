#include "movies/Paint.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kv::movies {
namespace {

// ---- pixel arithmetic: premultiplied 0xAARRGGBB ------------------------------------

inline uint32_t Mul8(uint32_t a, uint32_t b) {
    const uint32_t t = a * b + 128;
    return (t + (t >> 8)) >> 8;  // a * b / 255, rounded
}

// Each channel times k / 255, rounded.
inline uint32_t MulPixel(uint32_t p, uint32_t k) {
    uint32_t rb = (p & 0x00FF00FFu) * k + 0x00800080u;
    rb = ((rb + ((rb >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
    uint32_t ag = ((p >> 8) & 0x00FF00FFu) * k + 0x00800080u;
    ag = (ag + ((ag >> 8) & 0x00FF00FFu)) & 0xFF00FF00u;
    return rb | ag;
}

// Source over: s + d * (1 - alpha(s)).
inline uint32_t Over(uint32_t s, uint32_t d) { return s + MulPixel(d, 255 - (s >> 24)); }

// p0 * (256 - f) + p1 * f over 256 for each channel, f in 0..256.
inline uint32_t Lerp(uint32_t p0, uint32_t p1, uint32_t f) {
    const uint32_t g = 256 - f;
    const uint32_t rb = (((p0 & 0x00FF00FFu) * g + (p1 & 0x00FF00FFu) * f + 0x00800080u) >> 8) & 0x00FF00FFu;
    const uint32_t ag = (((p0 >> 8) & 0x00FF00FFu) * g + ((p1 >> 8) & 0x00FF00FFu) * f + 0x00800080u) & 0xFF00FF00u;
    return rb | ag;
}

// Four neighbours (top left, top right, bottom left, bottom right) weighted by fx across
// and fy down (0..256): down first, then across, with the same rounding either way built.
inline uint32_t Bilinear(uint32_t p00, uint32_t p01, uint32_t p10, uint32_t p11, uint32_t fx, uint32_t fy) {
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128(), k128 = _mm_set1_epi16(128), k256 = _mm_set1_epi16(256);
    const __m128i top = _mm_unpacklo_epi8(
        _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(p00)), _mm_cvtsi32_si128(static_cast<int>(p01))), zero);
    const __m128i bottom = _mm_unpacklo_epi8(
        _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(p10)), _mm_cvtsi32_si128(static_cast<int>(p11))), zero);
    const __m128i wy = _mm_set1_epi16(static_cast<short>(fy));
    const __m128i down = _mm_srli_epi16(
        _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(top, _mm_sub_epi16(k256, wy)), _mm_mullo_epi16(bottom, wy)), k128), 8);
    const __m128i wx = _mm_set1_epi16(static_cast<short>(fx));
    const __m128i across = _mm_srli_epi16(
        _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(down, _mm_sub_epi16(k256, wx)),
                                    _mm_mullo_epi16(_mm_srli_si128(down, 8), wx)),
                      k128),
        8);
    return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(across, across)));
#else
    return Lerp(Lerp(p00, p10, fy), Lerp(p01, p11, fy), fx);
#endif
}

#if defined(__SSE2__)
// Two bilinear samples at once, A and B, each from the pixel pair at `top` (the left
// neighbour and the one right of it) and the pair at `bottom` below, weighted as Bilinear
// weights them. `fx` and `fy` hold A's weight in their low 16 bits and B's above.
inline void Bilinear2(const uint8_t* topA, const uint8_t* bottomA, const uint8_t* topB, const uint8_t* bottomB,
                      uint32_t fx, uint32_t fy, uint32_t* out) {
    const __m128i zero = _mm_setzero_si128(), k128 = _mm_set1_epi16(128), k256 = _mm_set1_epi16(256);
    auto pairs = [](const uint8_t* a, const uint8_t* b) {  // a's left, b's left, a's right, b's right
        return _mm_unpacklo_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(a)),
                                  _mm_loadl_epi64(reinterpret_cast<const __m128i*>(b)));
    };
    auto weights = [](uint32_t ab) {  // A's weight in the low four lanes, B's in the high four
        const __m128i v = _mm_cvtsi32_si128(static_cast<int>(ab));
        const __m128i twice = _mm_unpacklo_epi16(v, v);
        return _mm_unpacklo_epi32(twice, twice);
    };
    auto lerp = [&](__m128i p0, __m128i p1, __m128i f1) {
        return _mm_srli_epi16(
            _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(p0, _mm_sub_epi16(k256, f1)), _mm_mullo_epi16(p1, f1)), k128), 8);
    };
    const __m128i top = pairs(topA, topB), bottom = pairs(bottomA, bottomB);
    const __m128i wy = weights(fy);
    const __m128i left = lerp(_mm_unpacklo_epi8(top, zero), _mm_unpacklo_epi8(bottom, zero), wy);
    const __m128i right = lerp(_mm_unpackhi_epi8(top, zero), _mm_unpackhi_epi8(bottom, zero), wy);
    const __m128i across = lerp(left, right, weights(fx));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(across, across));
}
#endif

uint32_t Premultiply(Rgba c) {
    return static_cast<uint32_t>(c.A) << 24 | Mul8(c.R, c.A) << 16 | Mul8(c.G, c.A) << 8 | Mul8(c.B, c.A);
}

#if defined(__SSE2__)
// v * k / 255 rounded, as Mul8 does it: for t below 65536, (t + (t >> 8)) >> 8 is t * 257 >> 16.
inline __m128i MulDiv255(__m128i v16, __m128i k16) {
    const __m128i t = _mm_add_epi16(_mm_mullo_epi16(v16, k16), _mm_set1_epi16(128));
    return _mm_mulhi_epu16(t, _mm_set1_epi16(257));
}

inline __m128i Over4(__m128i s, __m128i d) {
    const __m128i zero = _mm_setzero_si128(), k255 = _mm_set1_epi16(255);
    const __m128i slo = _mm_unpacklo_epi8(s, zero), shi = _mm_unpackhi_epi8(s, zero);
    const __m128i alo = _mm_shufflehi_epi16(_mm_shufflelo_epi16(slo, 0xFF), 0xFF);
    const __m128i ahi = _mm_shufflehi_epi16(_mm_shufflelo_epi16(shi, 0xFF), 0xFF);
    const __m128i dlo = MulDiv255(_mm_unpacklo_epi8(d, zero), _mm_sub_epi16(k255, alo));
    const __m128i dhi = MulDiv255(_mm_unpackhi_epi8(d, zero), _mm_sub_epi16(k255, ahi));
    return _mm_adds_epu8(s, _mm_packus_epi16(dlo, dhi));
}

inline __m128i Scale4(__m128i s, __m128i k16) {
    const __m128i zero = _mm_setzero_si128();
    return _mm_packus_epi16(MulDiv255(_mm_unpacklo_epi8(s, zero), k16),
                            MulDiv255(_mm_unpackhi_epi8(s, zero), k16));
}
#endif

// ---- compositing kernels --------------------------------------------------------------

void BlendSolid(uint32_t* dst, int len, uint32_t color, uint32_t cover) {
    const uint32_t s = cover == 255 ? color : MulPixel(color, cover);
    if (s == 0) return;
    if (s >> 24 == 255) {
        std::fill_n(dst, len, s);
        return;
    }
    const uint32_t inv = 255 - (s >> 24);
    int i = 0;
#if defined(__SSE2__)
    const __m128i s4 = _mm_set1_epi32(static_cast<int>(s)), zero = _mm_setzero_si128();
    const __m128i k = _mm_set1_epi16(static_cast<short>(inv));
    for (; i + 4 <= len; i += 4) {
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
        const __m128i r = _mm_packus_epi16(MulDiv255(_mm_unpacklo_epi8(d, zero), k),
                                           MulDiv255(_mm_unpackhi_epi8(d, zero), k));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_adds_epu8(s4, r));
    }
#endif
    for (; i < len; ++i) dst[i] = s + MulPixel(dst[i], inv);
}

#if defined(__SSE2__)
// Four coverages (bytes of c4) as 16-bit lanes: pixels 0 and 1 in `lo`, 2 and 3 in `hi`.
inline void Covers4(uint32_t c4, __m128i& lo, __m128i& hi) {
    __m128i c = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(c4)), _mm_setzero_si128());
    c = _mm_unpacklo_epi16(c, c);
    lo = _mm_unpacklo_epi32(c, c);
    hi = _mm_unpackhi_epi32(c, c);
}

inline uint32_t Load4(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// Four source pixels, each times its coverage, over four target pixels.
inline __m128i CoverOver4(__m128i s, uint32_t c4, __m128i d) {
    if (c4 != 0xFFFFFFFFu) {
        const __m128i zero = _mm_setzero_si128();
        __m128i lo, hi;
        Covers4(c4, lo, hi);
        s = _mm_packus_epi16(MulDiv255(_mm_unpacklo_epi8(s, zero), lo), MulDiv255(_mm_unpackhi_epi8(s, zero), hi));
    }
    return Over4(s, d);
}
#endif

void BlendSolidCovers(uint32_t* dst, int len, uint32_t color, const uint8_t* covers) {
    int i = 0;
#if defined(__SSE2__)
    const __m128i s = _mm_set1_epi32(static_cast<int>(color));
    for (; i + 4 <= len; i += 4) {
        const uint32_t c4 = Load4(covers + i);
        if (c4 == 0) continue;
        __m128i* d = reinterpret_cast<__m128i*>(dst + i);
        if (c4 == 0xFFFFFFFFu && color >> 24 == 255)
            _mm_storeu_si128(d, s);
        else
            _mm_storeu_si128(d, CoverOver4(s, c4, _mm_loadu_si128(d)));
    }
#endif
    for (; i < len; ++i) {
        const uint32_t c = covers[i];
        if (c == 0) continue;
        dst[i] = Over(c == 255 ? color : MulPixel(color, c), dst[i]);
    }
}

void BlendPixels(uint32_t* dst, const uint32_t* src, int len, uint32_t cover) {
    int i = 0;
#if defined(__SSE2__)
    const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u)), zero = _mm_setzero_si128();
    if (cover == 255) {
        for (; i + 4 <= len; i += 4) {
            const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
            if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(s, alpha), alpha)) == 0xFFFF) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), s);
            } else if (_mm_movemask_epi8(_mm_cmpeq_epi32(s, zero)) != 0xFFFF) {
                __m128i* d = reinterpret_cast<__m128i*>(dst + i);
                _mm_storeu_si128(d, Over4(s, _mm_loadu_si128(d)));
            }
        }
    } else {
        const __m128i k = _mm_set1_epi16(static_cast<short>(cover));
        for (; i + 4 <= len; i += 4) {
            const __m128i s = Scale4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i)), k);
            __m128i* d = reinterpret_cast<__m128i*>(dst + i);
            _mm_storeu_si128(d, Over4(s, _mm_loadu_si128(d)));
        }
    }
#endif
    for (; i < len; ++i) {
        const uint32_t s = cover == 255 ? src[i] : MulPixel(src[i], cover);
        if (s >> 24 == 255)
            dst[i] = s;
        else if (s != 0)
            dst[i] = Over(s, dst[i]);
    }
}

void BlendPixelsCovers(uint32_t* dst, const uint32_t* src, int len, const uint8_t* covers) {
    int i = 0;
#if defined(__SSE2__)
    for (; i + 4 <= len; i += 4) {
        const uint32_t c4 = Load4(covers + i);
        if (c4 == 0) continue;
        __m128i* d = reinterpret_cast<__m128i*>(dst + i);
        _mm_storeu_si128(d, CoverOver4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i)), c4, _mm_loadu_si128(d)));
    }
#endif
    for (; i < len; ++i) {
        const uint32_t c = covers[i];
        if (c == 0) continue;
        dst[i] = Over(c == 255 ? src[i] : MulPixel(src[i], c), dst[i]);
    }
}

// ---- sampling helpers -----------------------------------------------------------------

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

// A bitmap coordinate as a whole number, kept where int arithmetic is safe.
inline int FloorIndex(double v) {
    if (!(v > -1e9)) return -1000000000;
    if (v > 1e9) return 1000000000;
    return static_cast<int>(std::floor(v));
}

inline int Wrap(int i, int n, bool repeat) {
    if (static_cast<unsigned>(i) < static_cast<unsigned>(n)) return i;
    if (repeat) {
        i %= n;
        return i < 0 ? i + n : i;
    }
    return i < 0 ? 0 : (i >= n ? n - 1 : i);
}

// The sample position (as a column or row index and a weight 0..256 on the next one).
inline void SamplePoint(double u, bool smooth, int& i0, uint32_t& f) {
    if (!smooth) {
        i0 = FloorIndex(u);
        f = 0;
        return;
    }
    u -= 0.5;
    i0 = FloorIndex(u);
    const double frac = u - i0;
    f = frac >= 0 && frac < 1 ? static_cast<uint32_t>(frac * 256 + 0.5) : 0;
    if (f == 256) {
        ++i0;
        f = 0;
    }
}

double SrgbToLinear(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }
double LinearToSrgb(double c) { return c <= 0.0031308 ? c * 12.92 : 1.055 * std::pow(c, 1 / 2.4) - 0.055; }

}  // namespace

// ---- set-up ---------------------------------------------------------------------------

void Paint::SetClip(const Rect& clip) {
    clip_ = clip;
    opaque_ = false;
    const size_t n = static_cast<size_t>(std::max(clip.Width(), 0));
    if (pixels_.size() < n) pixels_.resize(n);
    if (covers_.size() < n) covers_.resize(n);
}

void Paint::PrepareSolid(Rgba color, const ColorTransform& colors, const Rect& clip) {
    SetClip(clip);
    kind_ = Kind::Solid;
    color_ = Premultiply(colors.Apply(color));
}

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

bool Paint::Prepare(const FillStyle& fill, const DrawParams& params, const Rect& clip) {
    SetClip(clip);
    switch (fill.Kind) {
    case FillKind::Solid:
        PrepareSolid(fill.Color, params.Colors, clip);
        return true;
    case FillKind::LinearGradient:
    case FillKind::RadialGradient:
    case FillKind::FocalGradient:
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
    case FillKind::Bitmap:
        break;
    }
    bitmap_ = params.Bitmaps ? params.Bitmaps->Find(fill.BitmapId) : nullptr;
    if (!bitmap_ || bitmap_->Empty()) return false;
    inverse_ = (params.ToPixels * fill.FillMatrix).Inverse();
    repeat_ = fill.Repeat;
    smooth_ = fill.Smooth && params.HighQuality;
    recolor_ = !params.Colors.IsIdentity();
    if (recolor_) {
        static constexpr int kChannel[4] = {2, 1, 0, 3};  // B, G, R, A in the transform's R, G, B, A
        for (int c = 0; c < 4; ++c)
            for (int v = 0; v < 256; ++v)
                channelMap_[c][v] = static_cast<uint8_t>(std::clamp(
                    std::lround(v * params.Colors.Mul[kChannel[c]] + params.Colors.Add[kChannel[c]]), 0L, 255L));
    }
    blendedRow0_ = blendedRow1_ = blendedWeight_ = -1;
    if (inverse_.B == 0 && inverse_.C == 0) {
        kind_ = Kind::BitmapAxis;
        const size_t n = static_cast<size_t>(std::max(clip.Width(), 0));
        col0_.resize(n);
        col1_.resize(n);
        colWeight_.resize(n);
        const int w = bitmap_->Width();
        for (size_t i = 0; i < n; ++i) {
            const double u = double{inverse_.A} * (clip.Left + static_cast<double>(i) + 0.5) + inverse_.Tx;
            int i0;
            uint32_t f;
            SamplePoint(u, smooth_, i0, f);
            col0_[i] = Wrap(i0, w, repeat_);
            col1_[i] = Wrap(f ? i0 + 1 : i0, w, repeat_);
            colWeight_[i] = static_cast<uint16_t>(f);
        }
    } else {
        kind_ = Kind::BitmapAffine;
    }
    return true;
}

// ---- fetching -------------------------------------------------------------------------

void Paint::Fetch(int x, int y, int len, uint32_t* out) {
    switch (kind_) {
    case Kind::Solid:
        std::fill_n(out, len, color_);
        return;
    case Kind::Linear:
    case Kind::Radial:
    case Kind::Focal:
        FetchGradient(x, y, len, out);
        return;
    case Kind::BitmapAxis:
        FetchBitmapAxis(x, y, len, out);
        break;
    case Kind::BitmapAffine:
        FetchBitmapAffine(x, y, len, out);
        break;
    }
    if (recolor_) Recolor(out, len);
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

void Paint::FetchBitmapAxis(int x, int y, int len, uint32_t* out) {
    const Bitmap& bm = *bitmap_;
    const int w = bm.Width(), h = bm.Height();
    int j0;
    uint32_t fy;
    SamplePoint(double{inverse_.D} * (y + 0.5) + inverse_.Ty, smooth_, j0, fy);
    const int r0 = Wrap(j0, h, repeat_), r1 = Wrap(j0 + 1, h, repeat_);
    if (r0 == r1) fy = 0;
    const auto* row0 = reinterpret_cast<const uint32_t*>(bm.ScanLine(r0));
    const auto* row1 = reinterpret_cast<const uint32_t*>(bm.ScanLine(r1));
    const size_t base = static_cast<size_t>(x - clip_.Left);
    const int32_t* c0 = col0_.data() + base;
    const int32_t* c1 = col1_.data() + base;
    const uint16_t* fx = colWeight_.data() + base;

    const uint32_t* src = row0;
    if (fy != 0) {
        if (w > 2 * len + 16) {
            // A few pixels from a wide picture: each from its four neighbours.
            for (int i = 0; i < len; ++i)
                out[i] = Bilinear(row0[c0[i]], row0[c1[i]], row1[c0[i]], row1[c1[i]], fx[i], fy);
            return;
        }
        // The two source rows blended once, then sampled across.
        if (r0 != blendedRow0_ || r1 != blendedRow1_ || static_cast<int>(fy) != blendedWeight_) {
            blended_.resize(static_cast<size_t>(w));
            int i = 0;
#if defined(__SSE2__)
            const __m128i zero = _mm_setzero_si128(), k128 = _mm_set1_epi16(128);
            const __m128i g1 = _mm_set1_epi16(static_cast<short>(fy)), g0 = _mm_set1_epi16(static_cast<short>(256 - fy));
            for (; i + 4 <= w; i += 4) {
                const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row0 + i));
                const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row1 + i));
                const __m128i lo = _mm_srli_epi16(
                    _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(a, zero), g0),
                                                _mm_mullo_epi16(_mm_unpacklo_epi8(b, zero), g1)), k128), 8);
                const __m128i hi = _mm_srli_epi16(
                    _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(a, zero), g0),
                                                _mm_mullo_epi16(_mm_unpackhi_epi8(b, zero), g1)), k128), 8);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(blended_.data() + i), _mm_packus_epi16(lo, hi));
            }
#endif
            for (; i < w; ++i) blended_[static_cast<size_t>(i)] = Lerp(row0[i], row1[i], fy);
            blendedRow0_ = r0;
            blendedRow1_ = r1;
            blendedWeight_ = static_cast<int>(fy);
        }
        src = blended_.data();
    }
    if (!smooth_) {
        for (int i = 0; i < len; ++i) out[i] = src[c0[i]];
        return;
    }
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128(), k128 = _mm_set1_epi16(128), k256 = _mm_set1_epi16(256);
    for (; i + 2 <= len; i += 2) {
        const __m128i p0 = _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(src[c0[i]])),
                                              _mm_cvtsi32_si128(static_cast<int>(src[c0[i + 1]])));
        const __m128i p1 = _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(src[c1[i]])),
                                              _mm_cvtsi32_si128(static_cast<int>(src[c1[i + 1]])));
        // The two weights, each across its pixel's four channels (built in registers).
        const __m128i pair = _mm_cvtsi32_si128(static_cast<int>(fx[i] | static_cast<uint32_t>(fx[i + 1]) << 16));
        const __m128i twice = _mm_unpacklo_epi16(pair, pair);
        const __m128i f1 = _mm_unpacklo_epi32(twice, twice);
        const __m128i f0 = _mm_sub_epi16(k256, f1);
        const __m128i v = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(p0, zero), f0),
                                                                     _mm_mullo_epi16(_mm_unpacklo_epi8(p1, zero), f1)),
                                                       k128),
                                         8);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(v, v));
    }
#endif
    for (; i < len; ++i) out[i] = Lerp(src[c0[i]], src[c1[i]], fx[i]);
}

void Paint::FetchBitmapAffine(int x, int y, int len, uint32_t* out) {
    const Bitmap& bm = *bitmap_;
    const int w = bm.Width(), h = bm.Height();
    const double px = x + 0.5, py = y + 0.5, half = smooth_ ? 0.5 : 0.0;
    const double u0 = inverse_.A * px + inverse_.C * py + inverse_.Tx - half;
    const double v0 = inverse_.B * px + inverse_.D * py + inverse_.Ty - half;
    const double du = inverse_.A, dv = inverse_.B;
    const uint8_t* bits = bm.Bits();
    const size_t stride = bm.Stride();
    auto at = [&](int col, int row) {
        return reinterpret_cast<const uint32_t*>(bits + static_cast<size_t>(row) * stride)[col];
    };
    // In 16.16 fixed point while the span stays well inside the int range.
    const double u1 = u0 + du * len, v1 = v0 + dv * len;
    constexpr double kRange = 1 << 29;
    if (std::fabs(u0) < kRange && std::fabs(v0) < kRange && std::fabs(u1) < kRange && std::fabs(v1) < kRange) {
        int64_t u = std::llround(u0 * 65536), v = std::llround(v0 * 65536);
        const int64_t su = std::llround(du * 65536), sv = std::llround(dv * 65536);
        // Repeating, with steps shorter than the bitmap, the position is kept inside it:
        // whole bitmap sizes taken off change neither the pixel nor the weights.
        const int64_t uSize = int64_t{w} << 16, vSize = int64_t{h} << 16;
        const bool fold = repeat_ && su > -uSize && su < uSize && sv > -vSize && sv < vSize;
        if (fold) {
            u %= uSize;
            if (u < 0) u += uSize;
            v %= vSize;
            if (v < 0) v += vSize;
        }
        auto step = [&] {
            u += su;
            v += sv;
            if (fold) {
                if (u >= uSize) u -= uSize;
                else if (u < 0) u += uSize;
                if (v >= vSize) v -= vSize;
                else if (v < 0) v += vSize;
            }
        };
        // Anywhere: the edges wrapped round or extended.
        auto sample = [&](int i0, int j0, uint32_t fx, uint32_t fy) {
            if (!smooth_) return at(Wrap(i0, w, repeat_), Wrap(j0, h, repeat_));
            const int x0 = Wrap(i0, w, repeat_), y0 = Wrap(j0, h, repeat_);
            const int x1 = repeat_ ? (x0 + 1 == w ? 0 : x0 + 1) : Wrap(i0 + 1, w, false);
            const int y1 = repeat_ ? (y0 + 1 == h ? 0 : y0 + 1) : Wrap(j0 + 1, h, false);
            return Bilinear(at(x0, y0), at(x1, y0), at(x0, y1), at(x1, y1), fx, fy);
        };
        if (!smooth_) {
            for (int i = 0; i < len; ++i, step()) {
                const int i0 = static_cast<int>(u >> 16), j0 = static_cast<int>(v >> 16);
                out[i] = static_cast<unsigned>(i0) < static_cast<unsigned>(w) && static_cast<unsigned>(j0) < static_cast<unsigned>(h)
                             ? at(i0, j0)
                             : sample(i0, j0, 0, 0);
            }
            return;
        }
        // With the four neighbours inside the bitmap, no edge needs handling.
        const unsigned innerW = static_cast<unsigned>(w - 1), innerH = static_cast<unsigned>(h - 1);
        int i = 0;
#if defined(__SSE2__)
        for (; i + 2 <= len; i += 2) {
            const int ia = static_cast<int>(u >> 16), ja = static_cast<int>(v >> 16);
            const uint32_t fxa = static_cast<uint32_t>(u >> 8) & 0xFF, fya = static_cast<uint32_t>(v >> 8) & 0xFF;
            step();
            const int ib = static_cast<int>(u >> 16), jb = static_cast<int>(v >> 16);
            const uint32_t fxb = static_cast<uint32_t>(u >> 8) & 0xFF, fyb = static_cast<uint32_t>(v >> 8) & 0xFF;
            step();
            if (static_cast<unsigned>(ia) < innerW && static_cast<unsigned>(ja) < innerH &&
                static_cast<unsigned>(ib) < innerW && static_cast<unsigned>(jb) < innerH) {
                const uint8_t* a = bits + static_cast<size_t>(ja) * stride + static_cast<size_t>(ia) * 4;
                const uint8_t* b = bits + static_cast<size_t>(jb) * stride + static_cast<size_t>(ib) * 4;
                Bilinear2(a, a + stride, b, b + stride, fxa | fxb << 16, fya | fyb << 16, out + i);
            } else {
                out[i] = sample(ia, ja, fxa, fya);
                out[i + 1] = sample(ib, jb, fxb, fyb);
            }
        }
#endif
        for (; i < len; ++i, step()) {
            const int i0 = static_cast<int>(u >> 16), j0 = static_cast<int>(v >> 16);
            const uint32_t fx = static_cast<uint32_t>(u >> 8) & 0xFF, fy = static_cast<uint32_t>(v >> 8) & 0xFF;
            if (static_cast<unsigned>(i0) < innerW && static_cast<unsigned>(j0) < innerH) {
                const auto* top = reinterpret_cast<const uint32_t*>(bits + static_cast<size_t>(j0) * stride) + i0;
                const auto* bottom = reinterpret_cast<const uint32_t*>(bits + static_cast<size_t>(j0 + 1) * stride) + i0;
                out[i] = Bilinear(top[0], top[1], bottom[0], bottom[1], fx, fy);
            } else {
                out[i] = sample(i0, j0, fx, fy);
            }
        }
        return;
    }
    for (int i = 0; i < len; ++i) {
        const double u = u0 + du * i, v = v0 + dv * i;
        const int i0 = FloorIndex(u), j0 = FloorIndex(v);
        if (!smooth_) {
            out[i] = at(Wrap(i0, w, repeat_), Wrap(j0, h, repeat_));
            continue;
        }
        auto weight = [](double t) {
            const double f = t - std::floor(t);
            return f >= 0 && f < 1 ? static_cast<uint32_t>(f * 256) & 0xFF : 0u;
        };
        const uint32_t fx = weight(u), fy = weight(v);
        const int x0 = Wrap(i0, w, repeat_), x1 = Wrap(i0 + 1, w, repeat_);
        const int y0 = Wrap(j0, h, repeat_), y1 = Wrap(j0 + 1, h, repeat_);
        out[i] = Bilinear(at(x0, y0), at(x1, y0), at(x0, y1), at(x1, y1), fx, fy);
    }
}

// The colour transform on premultiplied pixels: to straight colour, through the
// channel tables, and back.
void Paint::Recolor(uint32_t* pixels, int len) const {
    for (int i = 0; i < len; ++i) {
        const uint32_t p = pixels[i];
        const uint32_t a = p >> 24;
        uint32_t b = p & 0xFF, g = (p >> 8) & 0xFF, r = (p >> 16) & 0xFF;
        if (a == 0) {
            b = g = r = 0;
        } else if (a < 255) {
            b = std::min<uint32_t>(255, (b * 255 + a / 2) / a);
            g = std::min<uint32_t>(255, (g * 255 + a / 2) / a);
            r = std::min<uint32_t>(255, (r * 255 + a / 2) / a);
        }
        const uint32_t na = channelMap_[3][a];
        pixels[i] = na << 24 | Mul8(channelMap_[2][r], na) << 16 | Mul8(channelMap_[1][g], na) << 8 |
                    Mul8(channelMap_[0][b], na);
    }
}

// ---- compositing ----------------------------------------------------------------------

void Paint::Span(uint32_t* dst, int x, int y, int len, const uint8_t* covers, uint32_t cover) {
    uint32_t* d = dst + x;
    if (kind_ == Kind::Solid) {
        if (covers)
            BlendSolidCovers(d, len, color_, covers);
        else
            BlendSolid(d, len, color_, cover);
        return;
    }
    if (!covers && cover == 255 && opaque_) {
        // Every pixel of the paint is opaque: it replaces the target's.
        Fetch(x, y, len, d);
        return;
    }
    uint32_t* px = pixels_.data();
    Fetch(x, y, len, px);
    if (covers)
        BlendPixelsCovers(d, px, len, covers);
    else
        BlendPixels(d, px, len, cover);
}

namespace {

// How many of the first `len` bytes of p equal v.
inline int RunOf(const uint8_t* p, int len, uint8_t v) {
    int i = 0;
    const uint64_t all = 0x0101010101010101ull * v;
    for (; i + 8 <= len; i += 8) {
        uint64_t w;
        std::memcpy(&w, p + i, 8);
        if (w != all) break;
    }
    while (i < len && p[i] == v) ++i;
    return i;
}

}  // namespace

void Paint::Row(uint8_t* row, int y, const CoverageSpan* spans, size_t count, const uint8_t* mask) {
    auto* dst = reinterpret_cast<uint32_t*>(row);
    if (!mask && kind_ != Kind::Solid) {
        // Spans that follow each other without a gap (a row's edge pixels and the run
        // between them) are fetched together.
        for (size_t s = 0; s < count;) {
            size_t e = s + 1;
            while (e < count && spans[e].X == spans[e - 1].X + spans[e - 1].Len) ++e;
            if (e - s == 1) {
                Span(dst, spans[s].X, y, spans[s].Len, spans[s].Covers, spans[s].Cover);
                s = e;
                continue;
            }
            const int x0 = spans[s].X;
            uint32_t* px = pixels_.data();
            Fetch(x0, y, spans[e - 1].X + spans[e - 1].Len - x0, px);
            for (; s < e; ++s) {
                const CoverageSpan& span = spans[s];
                const uint32_t* src = px + (span.X - x0);
                if (span.Covers)
                    BlendPixelsCovers(dst + span.X, src, span.Len, span.Covers);
                else
                    BlendPixels(dst + span.X, src, span.Len, span.Cover);
            }
        }
        return;
    }
    for (size_t s = 0; s < count; ++s) {
        const CoverageSpan& span = spans[s];
        if (!mask) {
            Span(dst, span.X, y, span.Len, span.Covers, span.Cover);
            continue;
        }
        // Where the mask is whole the span goes as it is, where it is empty nothing goes,
        // and between, the coverage is multiplied by it.
        const uint8_t* m = mask + span.X;
        for (int i = 0; i < span.Len;) {
            const int rest = span.Len - i;
            if (const int n = RunOf(m + i, rest, 255)) {
                Span(dst, span.X + i, y, n, span.Covers ? span.Covers + i : nullptr, span.Cover);
                i += n;
                continue;
            }
            if (const int n = RunOf(m + i, rest, 0)) {
                i += n;
                continue;
            }
            int n = 1;
            while (n < rest && m[i + n] != 0 && m[i + n] != 255) ++n;
            uint8_t* c = covers_.data();
            if (span.Covers) {
                for (int k = 0; k < n; ++k) c[k] = static_cast<uint8_t>(Mul8(span.Covers[i + k], m[i + k]));
            } else {
                for (int k = 0; k < n; ++k) c[k] = static_cast<uint8_t>(Mul8(span.Cover, m[i + k]));
            }
            Span(dst, span.X + i, y, n, c, 0);
            i += n;
        }
    }
}

// Coverages are rounded to 1/255 each: the parts of one pixel may add up to a little more.
constexpr uint32_t kRoundingSlack = 4;

void Paint::LayerRow(uint32_t* layer, uint8_t* sums, int y, const CoverageSpan* spans, size_t count,
                     const uint8_t* mask) {
    for (size_t s = 0; s < count; ++s) {
        const CoverageSpan& span = spans[s];
        const int len = span.Len;
        uint8_t* c = covers_.data();
        if (span.Covers) {
            std::copy_n(span.Covers, len, c);
        } else {
            std::fill_n(c, len, span.Cover);
        }
        if (mask) {
            const uint8_t* m = mask + span.X;
            for (int i = 0; i < len; ++i) c[i] = static_cast<uint8_t>(Mul8(c[i], m[i]));
        }
        uint32_t* px = pixels_.data();
        Fetch(span.X, y, len, px);
        uint32_t* d = layer + span.X;
        uint8_t* sum = sums + span.X;
        for (int i = 0; i < len; ++i) {
            const uint32_t k = c[i];
            if (k == 0) continue;
            const uint32_t src = k == 255 ? px[i] : MulPixel(px[i], k);
            const uint32_t before = sum[i];
            if (before == 0) {
                d[i] = src;
                sum[i] = static_cast<uint8_t>(k);
            } else if (before + k <= 255 + kRoundingSlack) {
                // Neighbouring fills sharing the pixel: their parts add up.
                uint32_t out = 0;
                for (int shift = 0; shift < 32; shift += 8)
                    out |= std::min<uint32_t>(255, ((d[i] >> shift) & 0xFF) + ((src >> shift) & 0xFF)) << shift;
                d[i] = out;
                sum[i] = static_cast<uint8_t>(std::min<uint32_t>(255, before + k));
            } else {
                // Overlapping fills: the later one goes over.
                d[i] = Over(src, d[i]);
                sum[i] = static_cast<uint8_t>(before + k - Mul8(before, k));
            }
        }
    }
}

void CompositeLayer(uint8_t* row, const uint32_t* layer, int len) {
    BlendPixels(reinterpret_cast<uint32_t*>(row), layer, len, 255);
}

}  // namespace kv::movies
