#include "graphics/Resample.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "common/Error.h"

namespace kv {
namespace {

// For each target pixel on one axis: the run of source pixels it draws from and their
// weights (which add up to 1).
struct AxisMap {
    std::vector<int> first;
    std::vector<int> count;
    std::vector<int> offset;  // into weights
    std::vector<float> weights;
};

AxisMap MapAxis(int source, int target) {
    AxisMap map;
    map.first.resize(static_cast<size_t>(target));
    map.count.resize(static_cast<size_t>(target));
    map.offset.resize(static_cast<size_t>(target));
    if (target < source) {
        // Target pixel i covers the source interval [i*source, (i+1)*source) counted in
        // 1/target steps; source pixel j is [j*target, (j+1)*target). Whole integers, so
        // the covered areas are exact.
        for (int i = 0; i < target; ++i) {
            const int64_t lo = static_cast<int64_t>(i) * source;
            const int64_t hi = lo + source;
            const int first = static_cast<int>(lo / target);
            const int last = static_cast<int>((hi - 1) / target);
            map.first[i] = first;
            map.count[i] = last - first + 1;
            map.offset[i] = static_cast<int>(map.weights.size());
            for (int j = first; j <= last; ++j) {
                const int64_t overlap = std::min(hi, static_cast<int64_t>(j + 1) * target) -
                                        std::max(lo, static_cast<int64_t>(j) * target);
                map.weights.push_back(static_cast<float>(static_cast<double>(overlap) / source));
            }
        }
    } else {
        // Pixel centres line up: target centre i sits at source position
        // (i + 0.5) * source / target - 0.5, clamped at the edges.
        for (int i = 0; i < target; ++i) {
            double centre = (i + 0.5) * source / target - 0.5;
            centre = std::clamp(centre, 0.0, static_cast<double>(source - 1));
            const int j = static_cast<int>(centre);
            const double f = centre - j;
            map.first[i] = j;
            map.offset[i] = static_cast<int>(map.weights.size());
            if (f > 0 && j + 1 < source) {
                map.count[i] = 2;
                map.weights.push_back(static_cast<float>(1 - f));
                map.weights.push_back(static_cast<float>(f));
            } else {
                map.count[i] = 1;
                map.weights.push_back(1.0f);
            }
        }
    }
    return map;
}

// The plain path's rounding of a sum to a byte; the SSE2 path rounds the same way four
// channels at a time and does not call it.
[[maybe_unused]] uint8_t ToByte(float v) {
    v += 0.5f;
    if (v <= 0) return 0;
    if (v >= 255) return 255;
    return static_cast<uint8_t>(v);
}

// acc[k] += w * src[k] for k < n (n a multiple of 4). Both ways compute each sum with the
// same float operations in the same order, so they give the same result.
void AccumulateRow(float* acc, const uint8_t* src, size_t n, float w) {
    size_t k = 0;
#if defined(__SSE2__)
    const __m128 weight = _mm_set1_ps(w);
    const __m128i zero = _mm_setzero_si128();
    for (; k + 16 <= n; k += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + k));
        const __m128i lo = _mm_unpacklo_epi8(bytes, zero), hi = _mm_unpackhi_epi8(bytes, zero);
        const __m128i words[4] = {_mm_unpacklo_epi16(lo, zero), _mm_unpackhi_epi16(lo, zero),
                                  _mm_unpacklo_epi16(hi, zero), _mm_unpackhi_epi16(hi, zero)};
        for (int q = 0; q < 4; ++q) {
            float* a = acc + k + static_cast<size_t>(q) * 4;
            _mm_storeu_ps(a, _mm_add_ps(_mm_loadu_ps(a), _mm_mul_ps(weight, _mm_cvtepi32_ps(words[q]))));
        }
    }
#endif
    for (; k < n; ++k) acc[k] += w * static_cast<float>(src[k]);
}

// One target pixel: the weighted sum of `count` pixels of the line from `px`, rounded.
void StorePixel(uint8_t* out, const float* px, const float* w, int count) {
#if defined(__SSE2__)
    __m128 sum = _mm_setzero_ps();
    for (int t = 0; t < count; ++t, px += 4) sum = _mm_add_ps(sum, _mm_mul_ps(_mm_set1_ps(w[t]), _mm_loadu_ps(px)));
    // v + 0.5 clamped to 0..255 and truncated, as ToByte does.
    sum = _mm_min_ps(_mm_max_ps(_mm_add_ps(sum, _mm_set1_ps(0.5f)), _mm_setzero_ps()), _mm_set1_ps(255.0f));
    const __m128i v = _mm_cvttps_epi32(sum);
    const __m128i packed = _mm_packus_epi16(_mm_packs_epi32(v, v), _mm_setzero_si128());
    const uint32_t bgra = static_cast<uint32_t>(_mm_cvtsi128_si32(packed));
    std::memcpy(out, &bgra, 4);
#else
    float b = 0, g = 0, r = 0, a = 0;
    for (int t = 0; t < count; ++t, px += 4) {
        b += w[t] * px[0];
        g += w[t] * px[1];
        r += w[t] * px[2];
        a += w[t] * px[3];
    }
    out[0] = ToByte(b);
    out[1] = ToByte(g);
    out[2] = ToByte(r);
    out[3] = ToByte(a);
#endif
}

}  // namespace

Bitmap ScaleBitmap(const Bitmap& source, int width, int height) {
    if (source.Empty()) throw Error("Cannot resize an empty picture");
    if (width < 1 || height < 1) throw Error(Format("Invalid picture size %dx%d", width, height));
    const int sw = source.Width();
    const AxisMap columns = MapAxis(sw, width);
    const AxisMap rows = MapAxis(source.Height(), height);

    Bitmap target(width, height);
    // Each target row: first the weighted sum of its source rows at full width, then
    // that row resampled across.
    std::vector<float> line(static_cast<size_t>(sw) * 4);
    const size_t lineLength = line.size();
    for (int y = 0; y < height; ++y) {
        std::fill(line.begin(), line.end(), 0.0f);
        for (int t = 0; t < rows.count[y]; ++t)
            AccumulateRow(line.data(), source.ScanLine(rows.first[y] + t), lineLength, rows.weights[rows.offset[y] + t]);
        uint8_t* out = target.ScanLine(y);
        for (int x = 0; x < width; ++x, out += 4)
            StorePixel(out, line.data() + static_cast<size_t>(columns.first[x]) * 4,
                       columns.weights.data() + columns.offset[x], columns.count[x]);
    }
    return target;
}

std::pair<int, int> FitWithin(int w, int h, int boxW, int boxH) {
    if (w < 1 || h < 1 || boxW < 1 || boxH < 1)
        throw Error(Format("Invalid picture size %dx%d in %dx%d", w, h, boxW, boxH));
    if (w <= boxW && h <= boxH) return {w, h};
    const int64_t W = w, H = h, BW = boxW, BH = boxH;
    if (W * BH >= H * BW) {  // the width reaches the box first
        int64_t fitted = (2 * H * BW + W) / (2 * W);  // H * BW / W, rounded
        return {boxW, static_cast<int>(std::clamp<int64_t>(fitted, 1, BH))};
    }
    int64_t fitted = (2 * W * BH + H) / (2 * H);
    return {static_cast<int>(std::clamp<int64_t>(fitted, 1, BW)), boxH};
}

}  // namespace kv
