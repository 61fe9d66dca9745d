// The filters' pixels. Everything works on one rectangle of the layer copied out as planes
// of bytes: the object's alpha for the shadows, glows and bevels; its four channels for the
// blur. Blurs are box blurs, each pass one horizontal and one vertical sweep with running
// sums, so a pass costs the same whatever its radius.
#include "movies/Filters.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "graphics/Bitmap.h"
#include "movies/Blend.h"
#include "movies/script/CoreFilters.h"

namespace kv::movies {

namespace {

// One box of width `width` pixels: whole taps out to Radius either side, and the two taps
// beyond weighted by Fraction.
struct Box {
    int Radius = 0;
    float Fraction = 0;
    bool None() const { return Radius == 0 && Fraction <= 0; }
    int Reach() const { return Radius + (Fraction > 0 ? 1 : 0); }
};

Box BoxFor(float width) {
    if (!(width > 1)) return {};
    const float half = std::min((width - 1) / 2, 4096.0f);
    Box b;
    b.Radius = static_cast<int>(half);
    b.Fraction = half - static_cast<float>(b.Radius);
    if (b.Fraction < 1.0f / 256) b.Fraction = 0;
    return b;
}

int ClampPasses(int passes) { return std::clamp(passes, 0, 15); }  // 0: not blurred

// Pixels of one or four channels, channels interleaved.
struct Plane {
    int W = 0, H = 0, Channels = 1;
    std::vector<uint8_t> P;
    Plane() = default;
    Plane(int w, int h, int channels = 1)
        : W(w), H(h), Channels(channels), P(static_cast<size_t>(w) * h * channels) {}
    size_t Pitch() const { return static_cast<size_t>(W) * Channels; }
    uint8_t At(int x, int y) const {  // of a one-channel plane; 0 outside
        return x >= 0 && y >= 0 && x < W && y < H ? P[static_cast<size_t>(y) * W + x] : 0;
    }
};

// Work space reused by the sweeps of one call.
struct Scratch {
    std::vector<float> Block;
    std::vector<float> Sums;
    std::vector<uint8_t> Out;
    std::vector<uint8_t> Zero;
    std::vector<uint32_t> Effect;
};

// Horizontal sweeps. Each line of each channel is one sequence; sequences are swept eight at
// a time, side by side in a block (x major), so that their running sums advance together.
void SweepRows(Plane& p, const Box& b, Scratch& s) {
    constexpr int kLanes = 8;
    const int r = b.Radius, pad = r + 2, ch = p.Channels, count = p.H * ch;
    const float whole = 1.0f / (2 * static_cast<float>(r) + 1 + 2 * b.Fraction), edge = b.Fraction * whole;
    const size_t stride = static_cast<size_t>(p.W) + 2 * pad;
    uint8_t* start[kLanes];
    for (int q0 = 0; q0 < count; q0 += kLanes) {
        const int n = std::min(kLanes, count - q0);
        for (int j = 0; j < n; ++j) {
            const int q = q0 + j;
            start[j] = p.P.data() + static_cast<size_t>(q / ch) * p.Pitch() + q % ch;
        }
        // The pads either side read as zero; so do the lanes past the last sequence.
        s.Block.resize(stride * kLanes);
        float* block = s.Block.data() + static_cast<size_t>(pad) * kLanes;
        std::fill(s.Block.begin(), s.Block.begin() + pad * kLanes, 0.0f);
        std::fill(s.Block.end() - pad * kLanes, s.Block.end(), 0.0f);
        if (n < kLanes) std::fill(block, block + static_cast<size_t>(p.W) * kLanes, 0.0f);
        for (int x = 0; x < p.W; ++x)
            for (int j = 0; j < n; ++j) block[x * kLanes + j] = start[j][x * ch];
        float inner[kLanes] = {};
        for (int x = -r; x <= r; ++x)
            for (int j = 0; j < kLanes; ++j) inner[j] += block[x * kLanes + j];
#if defined(__SSE2__)
        __m128 in0 = _mm_loadu_ps(inner), in1 = _mm_loadu_ps(inner + 4);
        const __m128 kw = _mm_set1_ps(whole), ke = _mm_set1_ps(edge), half = _mm_set1_ps(0.5f),
                     top = _mm_set1_ps(255.0f);
#endif
        for (int x = 0; x < p.W; ++x) {
            const float* before = block + (x - r - 1) * kLanes;
            const float* after = block + (x + r + 1) * kLanes;
            const float* leaving = block + (x - r) * kLanes;
            alignas(16) uint8_t out[16];
#if defined(__SSE2__)
            const __m128 a0 = _mm_loadu_ps(after), a1 = _mm_loadu_ps(after + 4);
            const __m128 v0 = _mm_min_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(in0, kw),
                                                              _mm_mul_ps(_mm_add_ps(_mm_loadu_ps(before), a0), ke)), half), top);
            const __m128 v1 = _mm_min_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(in1, kw),
                                                              _mm_mul_ps(_mm_add_ps(_mm_loadu_ps(before + 4), a1), ke)), half), top);
            const __m128i words = _mm_packs_epi32(_mm_cvttps_epi32(v0), _mm_cvttps_epi32(v1));
            _mm_store_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(words, words));
            in0 = _mm_add_ps(in0, _mm_sub_ps(a0, _mm_loadu_ps(leaving)));
            in1 = _mm_add_ps(in1, _mm_sub_ps(a1, _mm_loadu_ps(leaving + 4)));
#else
            for (int j = 0; j < kLanes; ++j) {
                const float v = inner[j] * whole + (before[j] + after[j]) * edge + 0.5f;
                out[j] = static_cast<uint8_t>(std::min(v, 255.0f));
                inner[j] += after[j] - leaving[j];
            }
#endif
            for (int j = 0; j < n; ++j) start[j][x * ch] = out[j];
        }
    }
}

#if defined(__SSE2__)
// Horizontal sweeps of four-channel pixels: one pixel's channels are the four lanes.
void SweepRowsPixels(Plane& p, const Box& b, Scratch& s) {
    const int r = b.Radius, pad = r + 2;
    const float whole = 1.0f / (2 * static_cast<float>(r) + 1 + 2 * b.Fraction), edge = b.Fraction * whole;
    const __m128 kw = _mm_set1_ps(whole), ke = _mm_set1_ps(edge), half = _mm_set1_ps(0.5f), top = _mm_set1_ps(255.0f);
    const __m128i zero = _mm_setzero_si128();
    s.Block.assign((static_cast<size_t>(p.W) + 2 * pad) * 4, 0.0f);
    float* line = s.Block.data() + static_cast<size_t>(pad) * 4;
    for (int y = 0; y < p.H; ++y) {
        uint8_t* row = p.P.data() + static_cast<size_t>(y) * p.Pitch();
        for (int x = 0; x < p.W; ++x) {
            uint32_t px;
            std::memcpy(&px, row + 4 * x, 4);
            const __m128i v = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(px)), zero), zero);
            _mm_storeu_ps(line + 4 * x, _mm_cvtepi32_ps(v));
        }
        __m128 inner = _mm_setzero_ps();
        for (int x = -r; x <= r; ++x) inner = _mm_add_ps(inner, _mm_loadu_ps(line + 4 * x));
        for (int x = 0; x < p.W; ++x) {
            const __m128 after = _mm_loadu_ps(line + 4 * (x + r + 1));
            const __m128 edges = _mm_add_ps(_mm_loadu_ps(line + 4 * (x - r - 1)), after);
            const __m128 v = _mm_min_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(inner, kw), _mm_mul_ps(edges, ke)), half), top);
            const __m128i words = _mm_packs_epi32(_mm_cvttps_epi32(v), zero);
            const uint32_t out = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(words, zero)));
            std::memcpy(row + 4 * x, &out, 4);
            inner = _mm_add_ps(inner, _mm_sub_ps(after, _mm_loadu_ps(line + 4 * (x - r))));
        }
    }
}
#else
void SweepRowsPixels(Plane& p, const Box& b, Scratch& s) { SweepRows(p, b, s); }
#endif

// Vertical sweeps: every byte of a line is a column of its own, channels included.
void SweepColumns(Plane& p, const Box& b, Scratch& s) {
    const int r = b.Radius, h = p.H;
    const size_t w = p.Pitch();
    const float whole = 1.0f / (2 * static_cast<float>(r) + 1 + 2 * b.Fraction), edge = b.Fraction * whole;
    s.Sums.assign(w, 0.0f);
    s.Out.resize(p.P.size());
    s.Zero.assign(w, 0);
    const uint8_t* zero = s.Zero.data();
    auto row = [&](int y) -> const uint8_t* { return y >= 0 && y < h ? p.P.data() + static_cast<size_t>(y) * w : zero; };
    float* sums = s.Sums.data();
    for (int y = -r; y <= r; ++y) {
        const uint8_t* src = row(y);
        for (size_t x = 0; x < w; ++x) sums[x] += src[x];
    }
    for (int y = 0; y < h; ++y) {
        const uint8_t* above = row(y - r - 1);
        const uint8_t* below = row(y + r + 1);
        const uint8_t* leaving = row(y - r);
        uint8_t* out = s.Out.data() + static_cast<size_t>(y) * w;
        for (size_t x = 0; x < w; ++x) {
            const float v = sums[x] * whole + static_cast<float>(above[x] + below[x]) * edge + 0.5f;
            out[x] = static_cast<uint8_t>(static_cast<int>(std::min(v, 255.0f)));
            sums[x] += static_cast<float>(below[x] - leaving[x]);
        }
    }
    p.P.swap(s.Out);
}

void Blur(Plane& p, float width, float height, int passes, Scratch& s) {
    const Box bx = BoxFor(width), by = BoxFor(height);
    for (int i = 0; i < ClampPasses(passes); ++i) {
        if (!bx.None()) p.Channels == 4 ? SweepRowsPixels(p, bx, s) : SweepRows(p, bx, s);
        if (!by.None()) SweepColumns(p, by, s);
    }
}

// The area's pixels in the layer.
struct Area {
    Bitmap& Layer;
    Rect R;
    uint8_t* Pixel(int x, int y) { return Layer.ScanLine(R.Top + y) + static_cast<size_t>(R.Left + x) * 4; }
    int W() const { return R.Width(); }
    int H() const { return R.Height(); }
};

Plane AlphaOf(Area& a) {
    Plane p(a.W(), a.H());
    for (int y = 0; y < p.H; ++y) {
        const uint8_t* px = a.Pixel(0, y);
        uint8_t* out = p.P.data() + static_cast<size_t>(y) * p.W;
        for (int x = 0; x < p.W; ++x) out[x] = px[4 * x + 3];
    }
    return p;
}

uint8_t Scale255(int v, float strength) {
    const float s = static_cast<float>(v) * strength;
    return static_cast<uint8_t>(std::clamp(s + 0.5f, 0.0f, 255.0f));
}

int Mul255(int a, int b) {
    const int t = a * b + 128;
    return (t + (t >> 8)) >> 8;
}

// Puts an effect (its premultiplied pixel at x given by `effect`) under one row of the
// object's pixels; where the object is opaque nothing shows.
template <class Effect>
void UnderRow(uint32_t* px, int w, Effect effect) {
    int x = 0;
#if defined(__SSE2__)
    const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    for (; x + 4 <= w; x += 4) {
        __m128i* d = reinterpret_cast<__m128i*>(px + x);
        const __m128i o = _mm_loadu_si128(d);
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(o, opaque), opaque)) == 0xFFFF) continue;
        const __m128i e = _mm_set_epi32(static_cast<int>(effect(x + 3)), static_cast<int>(effect(x + 2)),
                                        static_cast<int>(effect(x + 1)), static_cast<int>(effect(x)));
        _mm_storeu_si128(d, blend::Over4(o, e));
    }
#endif
    for (; x < w; ++x) px[x] = blend::Over(px[x], effect(x));
}

// Puts `effect` (premultiplied BGRA per pixel of the area, as a colour and an alpha per
// pixel) together with the object: the effect under the object (outer), over it (inner),
// alone (knockout or a hidden object).
void Composite(Area& a, const std::vector<uint32_t>& effect, bool inner, bool knockout, bool hideObject) {
    const int w = a.W(), h = a.H();
    for (int y = 0; y < h; ++y) {
        uint32_t* px = reinterpret_cast<uint32_t*>(a.Pixel(0, y));
        const uint32_t* e = effect.data() + static_cast<size_t>(y) * w;
        if (inner) {
            // The effect is already limited to the object's inside: alone, or over the object.
            if (knockout || hideObject)
                std::memcpy(px, e, static_cast<size_t>(w) * 4);
            else
                blend::BlendPixels(px, e, w, 255);
        } else if (knockout) {
            for (int x = 0; x < w; ++x) px[x] = blend::MulPixel(e[x], 255 - (px[x] >> 24));
        } else if (hideObject) {
            std::memcpy(px, e, static_cast<size_t>(w) * 4);
        } else {
            UnderRow(px, w, [e](int x) { return e[x]; });
        }
    }
}

uint32_t Premultiplied(Rgba c, int alpha) {
    const int a = Mul255(c.A, alpha);
    return static_cast<uint32_t>(Mul255(c.B, a)) | static_cast<uint32_t>(Mul255(c.G, a)) << 8 |
           static_cast<uint32_t>(Mul255(c.R, a)) << 16 | static_cast<uint32_t>(a) << 24;
}

struct Offset {
    int X = 0, Y = 0;
};

Offset OffsetFor(const Filter& f, float scale) {
    const float d = f.Distance * scale;
    return {static_cast<int>(std::lround(std::cos(f.Angle) * d)), static_cast<int>(std::lround(std::sin(f.Angle) * d))};
}

// Drop shadow and glow: the blurred alpha, moved, strengthened, coloured.
void Shadow(Area& a, const Filter& f, float scale, Offset off, Scratch& s) {
    const Plane alpha = AlphaOf(a);
    Plane blurred = alpha;
    Blur(blurred, f.BlurX * scale, f.BlurY * scale, f.Passes, s);
    const int w = a.W(), h = a.H();
    // The effect's strength, and for an outer effect its colour, for each blurred alpha.
    uint8_t strength[256];
    uint32_t colour[256];
    for (int b = 0; b < 256; ++b) {
        strength[b] = Scale255(f.Inner ? 255 - b : b, f.Strength);
        colour[b] = Premultiplied(f.Color, strength[b]);
    }
    // The blurred alpha moved by the offset; 0 where the move leaves none.
    const int x0 = std::clamp(off.X, 0, w), x1 = std::clamp(w + off.X, 0, w);
    if (!f.Inner && !f.Knockout && f.CompositeSource) {
        // The usual shadow or glow, under the object: put together row by row, no effect plane.
        for (int y = 0; y < h; ++y) {
            const int sy = y - off.Y;
            const uint8_t* src = sy >= 0 && sy < h ? blurred.P.data() + static_cast<size_t>(sy) * w - off.X : nullptr;
            const int from = src ? x0 : w, to = src ? x1 : w;
            uint32_t* px = reinterpret_cast<uint32_t*>(a.Pixel(0, y));
            UnderRow(px, w, [&](int x) { return x >= from && x < to ? colour[src[x]] : colour[0]; });
        }
        return;
    }
    std::vector<uint32_t>& effect = s.Effect;
    effect.resize(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
        const int sy = y - off.Y;
        const uint8_t* src = sy >= 0 && sy < h ? blurred.P.data() + static_cast<size_t>(sy) * w - off.X : nullptr;
        const int from = src ? x0 : w, to = src ? x1 : w;
        uint32_t* out = effect.data() + static_cast<size_t>(y) * w;
        if (f.Inner) {
            const uint8_t* inside = alpha.P.data() + static_cast<size_t>(y) * w;
            for (int x = 0; x < w; ++x) {
                const int b = x >= from && x < to ? src[x] : 0;
                out[x] = Premultiplied(f.Color, Mul255(strength[b], inside[x]));
            }
        } else {
            std::fill(out, out + from, colour[0]);
            for (int x = from; x < to; ++x) out[x] = colour[src[x]];
            std::fill(out + std::max(from, to), out + w, colour[0]);
        }
    }
    Composite(a, effect, f.Inner, f.Knockout, !f.CompositeSource);
}

// The 256 colours of a gradient glow or bevel, premultiplied.
std::vector<uint32_t> GradientTable(const Filter& f) {
    std::vector<uint32_t> table(256, 0);
    const size_t n = std::min(f.GradientColors.size(), f.GradientRatios.size());
    if (n == 0) return table;
    for (int i = 0; i < 256; ++i) {
        size_t k = 0;
        while (k < n && f.GradientRatios[k] < i) ++k;
        Rgba c;
        if (k == 0) c = f.GradientColors[0];
        else if (k == n) c = f.GradientColors[n - 1];
        else {
            const int r0 = f.GradientRatios[k - 1], r1 = f.GradientRatios[k];
            const float t = r1 > r0 ? static_cast<float>(i - r0) / static_cast<float>(r1 - r0) : 1.0f;
            const Rgba& c0 = f.GradientColors[k - 1];
            const Rgba& c1 = f.GradientColors[k];
            auto mix = [t](uint8_t p, uint8_t q) { return static_cast<uint8_t>(std::lround(p + (q - p) * t)); };
            c = {mix(c0.R, c1.R), mix(c0.G, c1.G), mix(c0.B, c1.B), mix(c0.A, c1.A)};
        }
        table[i] = Premultiplied(c, 255);
    }
    return table;
}

uint32_t ScaleColor(uint32_t premul, int alpha) {
    return static_cast<uint32_t>(Mul255(premul & 0xFF, alpha)) |
           static_cast<uint32_t>(Mul255((premul >> 8) & 0xFF, alpha)) << 8 |
           static_cast<uint32_t>(Mul255((premul >> 16) & 0xFF, alpha)) << 16 |
           static_cast<uint32_t>(Mul255(premul >> 24, alpha)) << 24;
}

uint32_t Over(uint32_t top, uint32_t under) {
    const int keep = 255 - static_cast<int>(top >> 24);
    uint32_t out = 0;
    for (int c = 0; c < 4; ++c) {
        const int v = std::min(255, static_cast<int>((top >> (8 * c)) & 0xFF) + Mul255((under >> (8 * c)) & 0xFF, keep));
        out |= static_cast<uint32_t>(v) << (8 * c);
    }
    return out;
}

void GradientGlow(Area& a, const Filter& f, float scale, Scratch& s) {
    const Plane alpha = AlphaOf(a);
    Plane blurred = alpha;
    Blur(blurred, f.BlurX * scale, f.BlurY * scale, f.Passes, s);
    const Offset off = OffsetFor(f, scale);
    const std::vector<uint32_t> table = GradientTable(f);
    const int w = a.W(), h = a.H();
    std::vector<uint32_t> effect(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const int b = blurred.At(x - off.X, y - off.Y);
            const size_t i = static_cast<size_t>(y) * w + x;
            if (f.Inner)
                effect[i] = ScaleColor(table[Scale255(255 - b, f.Strength)], alpha.P[i]);
            else
                effect[i] = table[Scale255(b, f.Strength)];
        }
    }
    Composite(a, effect, f.Inner, f.Knockout, !f.CompositeSource);
}

// Bevels: the blurred alpha seen from the light and from the other side; where the first
// is higher the edge faces the light (highlight), where lower it faces away (shadow).
void Bevel(Area& a, const Filter& f, float scale, Scratch& s) {
    const Plane alpha = AlphaOf(a);
    Plane blurred = alpha;
    Blur(blurred, f.BlurX * scale, f.BlurY * scale, f.Passes, s);
    const Offset off = OffsetFor(f, scale);
    const bool gradient = f.Kind == FilterKind::GradientBevel;
    const std::vector<uint32_t> table = gradient ? GradientTable(f) : std::vector<uint32_t>();
    const int w = a.W(), h = a.H();
    std::vector<uint32_t> effect(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const size_t i = static_cast<size_t>(y) * w + x;
            const int lit = blurred.At(x + off.X, y + off.Y), dark = blurred.At(x - off.X, y - off.Y);
            const float diff = static_cast<float>(dark - lit) * f.Strength;  // > 0: faces the light
            uint32_t e;
            if (gradient) {
                const int k = static_cast<int>(std::clamp(128.0f + diff / 2, 0.0f, 255.0f));
                e = table[k];
            } else {
                const int hi = static_cast<int>(std::clamp(diff, 0.0f, 255.0f));
                const int lo = static_cast<int>(std::clamp(-diff, 0.0f, 255.0f));
                e = Over(Premultiplied(f.Highlight, hi), Premultiplied(f.Color, lo));
            }
            if (f.OnTop) {
                // both sides of the edge
            } else if (f.Inner) {
                e = ScaleColor(e, alpha.P[i]);
            } else {
                e = ScaleColor(e, 255 - alpha.P[i]);
            }
            effect[i] = e;
        }
    }
    // An outer bevel sits under the object; inner and full ones over it.
    Composite(a, effect, f.Inner || f.OnTop, f.Knockout, !f.CompositeSource);
}

void BlurAll(Area& a, const Filter& f, float scale, Scratch& s) {
    const int w = a.W(), h = a.H();
    const size_t bytes = static_cast<size_t>(w) * 4;
    Plane p(w, h, 4);
    for (int y = 0; y < h; ++y) std::memcpy(p.P.data() + y * bytes, a.Pixel(0, y), bytes);
    Blur(p, f.BlurX * scale, f.BlurY * scale, f.Passes, s);
    for (int y = 0; y < h; ++y) {
        uint8_t* px = a.Pixel(0, y);
        const uint8_t* src = p.P.data() + y * bytes;
        // Rounding apart the channels may end above their alpha: keep them premultiplied.
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 4; ++c) px[4 * x + c] = std::min(src[4 * x + c], src[4 * x + 3]);
    }
}

void Straight(const uint8_t* px, float out[4]) {  // BGRA premultiplied -> R, G, B, A straight
    const float alpha = px[3];
    const float k = alpha > 0 ? 255.0f / alpha : 0;
    out[0] = px[2] * k, out[1] = px[1] * k, out[2] = px[0] * k, out[3] = alpha;
}

void Store(uint8_t* px, const float rgba[4]) {
    const float alpha = std::clamp(rgba[3], 0.0f, 255.0f);
    const int a = static_cast<int>(alpha + 0.5f);
    auto channel = [a](float v) {
        return static_cast<uint8_t>(Mul255(static_cast<int>(std::clamp(v, 0.0f, 255.0f) + 0.5f), a));
    };
    px[2] = channel(rgba[0]), px[1] = channel(rgba[1]), px[0] = channel(rgba[2]), px[3] = static_cast<uint8_t>(a);
}

void ColorMatrix(Area& a, const Filter& f) {
    const auto& m = f.Matrix;
    for (int y = 0; y < a.H(); ++y)
        for (int x = 0; x < a.W(); ++x) {
            uint8_t* px = a.Pixel(x, y);
            float in[4], out[4];
            Straight(px, in);
            for (int r = 0; r < 4; ++r)
                out[r] = m[r * 5] * in[0] + m[r * 5 + 1] * in[1] + m[r * 5 + 2] * in[2] + m[r * 5 + 3] * in[3] + m[r * 5 + 4];
            Store(px, out);
        }
}

void Convolution(Area& a, const Filter& f) {
    const int mx = f.MatrixX, my = f.MatrixY, w = a.W(), h = a.H();
    if (mx <= 0 || my <= 0 || f.Kernel.size() < static_cast<size_t>(mx) * my) return;
    std::vector<float> src(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) Straight(a.Pixel(x, y), &src[(static_cast<size_t>(y) * w + x) * 4]);
    const float edge[4] = {static_cast<float>(f.ClampColor.R), static_cast<float>(f.ClampColor.G),
                           static_cast<float>(f.ClampColor.B), static_cast<float>(f.ClampColor.A)};
    const float divisor = f.Divisor != 0 ? f.Divisor : 1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float sum[4] = {0, 0, 0, 0};
            for (int j = 0; j < my; ++j)
                for (int i = 0; i < mx; ++i) {
                    int sx = x + i - mx / 2, sy = y + j - my / 2;
                    const float* p;
                    if (sx >= 0 && sy >= 0 && sx < w && sy < h) p = &src[(static_cast<size_t>(sy) * w + sx) * 4];
                    else if (f.Clamp) {
                        sx = std::clamp(sx, 0, w - 1), sy = std::clamp(sy, 0, h - 1);
                        p = &src[(static_cast<size_t>(sy) * w + sx) * 4];
                    } else p = edge;
                    const float k = f.Kernel[static_cast<size_t>(j) * mx + i];
                    for (int c = 0; c < 4; ++c) sum[c] += p[c] * k;
                }
            float out[4];
            for (int c = 0; c < 4; ++c) out[c] = sum[c] / divisor + f.Bias;
            if (f.PreserveAlpha) out[3] = src[(static_cast<size_t>(y) * w + x) * 4 + 3];
            Store(a.Pixel(x, y), out);
        }
}

int BlurReach(float width, int passes) { return BoxFor(width).Reach() * ClampPasses(passes); }

}  // namespace

Rect FilterReach(const FilterList& filters, float scale) {
    Rect total;
    for (const Filter& f : filters) {
        Rect r;
        switch (f.Kind) {
            case FilterKind::Blur:
            case FilterKind::DropShadow:
            case FilterKind::Glow:
            case FilterKind::GradientGlow:
            case FilterKind::Bevel:
            case FilterKind::GradientBevel: {
                const int bx = BlurReach(f.BlurX * scale, f.Passes), by = BlurReach(f.BlurY * scale, f.Passes);
                r = {bx, by, bx, by};
                if (f.Kind != FilterKind::Blur && f.Kind != FilterKind::Glow && !f.Inner) {
                    const Offset off = OffsetFor(f, scale);
                    const bool both = f.Kind == FilterKind::Bevel || f.Kind == FilterKind::GradientBevel;
                    const int ax = std::abs(off.X), ay = std::abs(off.Y);
                    r.Left += off.X < 0 || both ? ax : 0;
                    r.Right += off.X > 0 || both ? ax : 0;
                    r.Top += off.Y < 0 || both ? ay : 0;
                    r.Bottom += off.Y > 0 || both ? ay : 0;
                }
                if (f.Inner && f.Kind != FilterKind::Blur) r = {};
                break;
            }
            case FilterKind::Convolution: {
                const int x = std::max(f.MatrixX, 0) / 2, y = std::max(f.MatrixY, 0) / 2;
                r = {x, y, x, y};
                break;
            }
            case FilterKind::ColorMatrix: break;
        }
        // Each filter works on what the ones before it made.
        total.Left += r.Left, total.Top += r.Top, total.Right += r.Right, total.Bottom += r.Bottom;
    }
    return total;
}

void ApplyFilters(Bitmap& layer, const Rect& area, const FilterList& filters, float scale) {
    const Rect r = area.Intersect(Rect{0, 0, layer.Width(), layer.Height()});
    if (r.IsEmpty() || !(scale > 0) || !std::isfinite(scale)) return;
    Area a{layer, r};
    Scratch s;
    for (const Filter& f : filters) {
        switch (f.Kind) {
            case FilterKind::Blur: BlurAll(a, f, scale, s); break;
            case FilterKind::DropShadow: Shadow(a, f, scale, OffsetFor(f, scale), s); break;
            case FilterKind::Glow: Shadow(a, f, scale, {}, s); break;
            case FilterKind::GradientGlow: GradientGlow(a, f, scale, s); break;
            case FilterKind::Bevel:
            case FilterKind::GradientBevel: Bevel(a, f, scale, s); break;
            case FilterKind::ColorMatrix: ColorMatrix(a, f); break;
            case FilterKind::Convolution: Convolution(a, f); break;
        }
    }
}

namespace {

constexpr double kPi = 3.14159265358979323846;

uint8_t Byte(double v) { return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L)); }

Rgba ColourOf(uint32_t rgb, double alpha) {
    return {static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8), static_cast<uint8_t>(rgb),
            Byte(alpha * 255)};
}

uint32_t RgbOf(Rgba c) { return static_cast<uint32_t>(c.R) << 16 | static_cast<uint32_t>(c.G) << 8 | c.B; }

float Finite(double v) { return std::isfinite(v) ? static_cast<float>(v) : 0.0f; }

}  // namespace

FilterList FiltersFromScript(script::Vm& vm, const script::Value& array) {
    using P = script::FilterParams;
    FilterList out;
    for (const P& p : script::FilterParamsFromScript(vm, array)) {
        if (p.Type == P::DisplacementMap) continue;
        Filter f;
        f.Kind = static_cast<FilterKind>(p.Type);
        f.BlurX = Finite(p.BlurX), f.BlurY = Finite(p.BlurY);
        f.Angle = Finite(p.Angle * kPi / 180);
        f.Distance = Finite(p.Distance);
        f.Strength = Finite(p.Strength);
        f.Passes = p.Quality;
        f.Knockout = p.Knockout;
        f.CompositeSource = !p.HideObject;
        switch (p.Type) {
            case P::DropShadow:
            case P::Glow:
                f.Color = ColourOf(p.Color, p.Alpha);
                f.Inner = p.Inner;
                break;
            case P::Bevel:
            case P::GradientGlow:
            case P::GradientBevel:
                f.Color = ColourOf(p.ShadowColor, p.ShadowAlpha);
                f.Highlight = ColourOf(p.HighlightColor, p.HighlightAlpha);
                f.Inner = p.BevelType == "inner";
                f.OnTop = p.BevelType == "full";
                for (size_t i = 0; i < p.Colors.size() && i < p.Alphas.size() && i < p.Ratios.size(); ++i) {
                    f.GradientColors.push_back(ColourOf(p.Colors[i], p.Alphas[i]));
                    f.GradientRatios.push_back(Byte(p.Ratios[i]));
                }
                break;
            case P::ColorMatrix:
                for (size_t i = 0; i < f.Matrix.size() && i < p.Matrix.size(); ++i) f.Matrix[i] = Finite(p.Matrix[i]);
                break;
            case P::Convolution:
                f.MatrixX = p.MatrixX, f.MatrixY = p.MatrixY;
                f.Kernel.assign(static_cast<size_t>(p.MatrixX) * p.MatrixY, 0.0f);
                for (size_t i = 0; i < f.Kernel.size() && i < p.Matrix.size(); ++i) f.Kernel[i] = Finite(p.Matrix[i]);
                f.Divisor = Finite(p.Divisor), f.Bias = Finite(p.Bias);
                f.PreserveAlpha = p.PreserveAlpha, f.Clamp = p.Clamp;
                f.ClampColor = ColourOf(p.Color, p.Alpha);
                break;
            default: break;
        }
        out.push_back(std::move(f));
    }
    return out;
}

script::Value FiltersToScript(script::Vm& vm, const FilterList& filters) {
    using P = script::FilterParams;
    std::vector<P> params;
    for (const Filter& f : filters) {
        P p;
        p.Type = static_cast<P::Kind>(f.Kind);
        p.BlurX = f.BlurX, p.BlurY = f.BlurY;
        p.Angle = std::round(f.Angle * 180 / kPi * 1e4) / 1e4;  // degrees as the radians' float precision gives them
        p.Distance = f.Distance;
        p.Strength = f.Strength;
        p.Quality = f.Passes;
        p.Knockout = f.Knockout;
        p.HideObject = !f.CompositeSource;
        p.Inner = f.Inner;
        p.Color = RgbOf(f.Color), p.Alpha = f.Color.A / 255.0;
        switch (f.Kind) {
            case FilterKind::Bevel:
            case FilterKind::GradientGlow:
            case FilterKind::GradientBevel:
                p.ShadowColor = RgbOf(f.Color), p.ShadowAlpha = f.Color.A / 255.0;
                p.HighlightColor = RgbOf(f.Highlight), p.HighlightAlpha = f.Highlight.A / 255.0;
                p.BevelType = f.OnTop ? "full" : f.Inner ? "inner" : "outer";
                for (size_t i = 0; i < f.GradientColors.size() && i < f.GradientRatios.size(); ++i) {
                    p.Colors.push_back(RgbOf(f.GradientColors[i]));
                    p.Alphas.push_back(f.GradientColors[i].A / 255.0);
                    p.Ratios.push_back(f.GradientRatios[i]);
                }
                break;
            case FilterKind::ColorMatrix: p.Matrix.assign(f.Matrix.begin(), f.Matrix.end()); break;
            case FilterKind::Convolution:
                p.MatrixX = f.MatrixX, p.MatrixY = f.MatrixY;
                p.Matrix.assign(f.Kernel.begin(), f.Kernel.end());
                p.Divisor = f.Divisor, p.Bias = f.Bias;
                p.PreserveAlpha = f.PreserveAlpha, p.Clamp = f.Clamp;
                p.Color = RgbOf(f.ClampColor), p.Alpha = f.ClampColor.A / 255.0;
                break;
            default: break;
        }
        params.push_back(std::move(p));
    }
    return script::FilterParamsToScript(vm, params);
}

}  // namespace kv::movies
