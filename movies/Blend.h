#pragma once
// The pixel arithmetic and compositing kernels every paint shares: pixels are
// premultiplied 0xAARRGGBB (B, G, R, A in memory), coverage 0..255.
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "movies/MovieGeometry.h"

namespace kv::movies::blend {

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

inline uint32_t Premultiply(Rgba c) {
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

// dst = colour times cover (0..255) over dst, for len pixels.
void BlendSolid(uint32_t* dst, int len, uint32_t color, uint32_t cover);
// The same with a coverage a pixel.
void BlendSolidCovers(uint32_t* dst, int len, uint32_t color, const uint8_t* covers);
// dst = src times cover over dst.
void BlendPixels(uint32_t* dst, const uint32_t* src, int len, uint32_t cover);
// The same with a coverage a pixel.
void BlendPixelsCovers(uint32_t* dst, const uint32_t* src, int len, const uint8_t* covers);

// How a layer goes over what is below it, numbered as movies store it (0 is normal too).
enum class BlendMode : uint8_t {
    Normal = 1, Layer, Multiply, Screen, Lighten, Darken, Difference, Add, Subtract, Invert, Alpha, Erase, Overlay,
    Hardlight
};
inline constexpr int kBlendModeCount = 14;

// dst = src (premultiplied, times covers[i] when covers is set) blended onto dst.
void BlendRow(uint32_t* dst, const uint32_t* src, int len, BlendMode mode, const uint8_t* covers);

}  // namespace kv::movies::blend
