#include "movies/Blend.h"

#include <algorithm>

namespace kv::movies::blend {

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

namespace {

// One channel of a separable mode, in 0..255 premultiplied values, before the parts of
// source and target that the other does not cover are added.
template <BlendMode M>
inline uint32_t Mixed(uint32_t s, uint32_t d, uint32_t sa, uint32_t da) {
    if constexpr (M == BlendMode::Multiply) {
        return Mul8(s, d);
    } else if constexpr (M == BlendMode::Lighten) {
        return std::max(s * da, d * sa) / 255;
    } else if constexpr (M == BlendMode::Darken) {
        return std::min(s * da, d * sa) / 255;
    } else if constexpr (M == BlendMode::Difference) {
        const uint32_t a = s * da, b = d * sa;
        return (a > b ? a - b : b - a) / 255;
    } else {
        // overlay (by the target) and hard light (by the source)
        const bool low = M == BlendMode::Overlay ? 2 * d <= da : 2 * s <= sa;
        if (low) return 2 * s * d / 255;
        const int v = static_cast<int>(sa * da) - 2 * static_cast<int>((da - d) * (sa - s));
        return static_cast<uint32_t>(std::max(v, 0)) / 255;
    }
}

template <BlendMode M>
inline uint32_t Separable(uint32_t s, uint32_t d) {
    const uint32_t sa = s >> 24, da = d >> 24;
    uint32_t out = (sa + da - Mul8(sa, da)) << 24;
    for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t sc = (s >> shift) & 0xFF, dc = (d >> shift) & 0xFF;
        const uint32_t v = Mixed<M>(sc, dc, sa, da) + Mul8(sc, 255 - da) + Mul8(dc, 255 - sa);
        out |= std::min<uint32_t>(v, 255) << shift;
    }
    return out;
}

inline uint32_t Blend1(uint32_t s, uint32_t d, BlendMode mode) {
    switch (mode) {
    case BlendMode::Multiply: return Separable<BlendMode::Multiply>(s, d);
    case BlendMode::Lighten: return Separable<BlendMode::Lighten>(s, d);
    case BlendMode::Darken: return Separable<BlendMode::Darken>(s, d);
    case BlendMode::Difference: return Separable<BlendMode::Difference>(s, d);
    case BlendMode::Overlay: return Separable<BlendMode::Overlay>(s, d);
    case BlendMode::Hardlight: return Separable<BlendMode::Hardlight>(s, d);
    case BlendMode::Screen: {
        uint32_t out = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            const uint32_t sc = (s >> shift) & 0xFF, dc = (d >> shift) & 0xFF;
            out |= (sc + dc - Mul8(sc, dc)) << shift;
        }
        return out;
    }
    case BlendMode::Add: {
        uint32_t out = 0;
        for (int shift = 0; shift < 32; shift += 8)
            out |= std::min<uint32_t>(255, ((s >> shift) & 0xFF) + ((d >> shift) & 0xFF)) << shift;
        return out;
    }
    case BlendMode::Subtract: {
        // the colours come off the target's; its coverage grows as the source's would
        const uint32_t sa = s >> 24, da = d >> 24;
        uint32_t out = (sa + da - Mul8(sa, da)) << 24;
        for (int shift = 0; shift < 24; shift += 8) {
            const uint32_t sc = (s >> shift) & 0xFF, dc = (d >> shift) & 0xFF;
            out |= std::min<uint32_t>(dc > sc ? dc - sc : 0, out >> 24) << shift;
        }
        return out;
    }
    case BlendMode::Invert: {
        // where the source covers, the target's colours turn round; the source's own are not seen
        const uint32_t sa = s >> 24, da = d >> 24;
        uint32_t out = da << 24;
        for (int shift = 0; shift < 24; shift += 8) {
            const uint32_t dc = (d >> shift) & 0xFF;
            out |= (Mul8(da - std::min(dc, da), sa) + Mul8(dc, 255 - sa)) << shift;
        }
        return out;
    }
    case BlendMode::Alpha: return MulPixel(d, s >> 24);
    case BlendMode::Erase: return MulPixel(d, 255 - (s >> 24));
    case BlendMode::Normal:
    case BlendMode::Layer: break;
    }
    return Over(s, d);
}

}  // namespace

void BlendRow(uint32_t* dst, const uint32_t* src, int len, BlendMode mode, const uint8_t* covers) {
    if (mode == BlendMode::Normal || mode == BlendMode::Layer || static_cast<int>(mode) == 0) {
        if (covers)
            BlendPixelsCovers(dst, src, len, covers);
        else
            BlendPixels(dst, src, len, 255);
        return;
    }
    int i = 0;
#if defined(__SSE2__)
    // Screen and add four pixels at a time where every pixel is fully covered.
    if (!covers && (mode == BlendMode::Screen || mode == BlendMode::Add)) {
        const __m128i zero = _mm_setzero_si128(), k255 = _mm_set1_epi16(255);
        for (; i + 4 <= len; i += 4) {
            const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
            if (_mm_movemask_epi8(_mm_cmpeq_epi32(s, zero)) == 0xFFFF) continue;
            __m128i* at = reinterpret_cast<__m128i*>(dst + i);
            const __m128i d = _mm_loadu_si128(at);
            if (mode == BlendMode::Add) {
                _mm_storeu_si128(at, _mm_adds_epu8(s, d));
                continue;
            }
            // s + d - s * d / 255, a channel at a time: s + d * (255 - s) / 255
            const __m128i slo = _mm_unpacklo_epi8(s, zero), shi = _mm_unpackhi_epi8(s, zero);
            const __m128i lo = _mm_add_epi16(slo, MulDiv255(_mm_unpacklo_epi8(d, zero), _mm_sub_epi16(k255, slo)));
            const __m128i hi = _mm_add_epi16(shi, MulDiv255(_mm_unpackhi_epi8(d, zero), _mm_sub_epi16(k255, shi)));
            _mm_storeu_si128(at, _mm_packus_epi16(lo, hi));
        }
    }
#endif
    for (; i < len; ++i) {
        uint32_t s = src[i];
        if (covers) {
            if (covers[i] == 0) continue;
            if (covers[i] != 255) s = MulPixel(s, covers[i]);
        }
        if (s == 0 && mode != BlendMode::Alpha) continue;
        dst[i] = Blend1(s, dst[i], mode);
    }
}

}  // namespace kv::movies::blend
