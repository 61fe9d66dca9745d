#include "movies/Paint.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "movies/Blend.h"

namespace kv::movies {

using namespace blend;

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

bool Paint::Prepare(const FillStyle& fill, const DrawParams& params, const Rect& clip) {
    SetClip(clip);
    switch (fill.Kind) {
    case FillKind::Solid:
        PrepareSolid(fill.Color, params.Colors, clip);
        return true;
    case FillKind::LinearGradient:
    case FillKind::RadialGradient:
    case FillKind::FocalGradient:
        return PrepareGradient(fill, params);
    case FillKind::Bitmap:
        break;
    }
    return PrepareBitmap(fill, params, clip);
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
