// Bitmap paint: a bitmap's pixels through the fill's matrix, repeated or clamped at its
// edges, nearest or bilinear, recoloured by the colour transform.
#include <algorithm>
#include <cmath>

#include "movies/Blend.h"
#include "movies/Paint.h"

namespace kv::movies {
namespace {

using namespace blend;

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

}  // namespace

bool Paint::PrepareBitmap(const FillStyle& fill, const DrawParams& params, const Rect& clip) {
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

}  // namespace kv::movies
