#pragma once
// Pixel kernels over whole bitmaps: a cross-fade of two pictures and a turned copy of
// one. Each has an SSE2 path where the compiler targets it (x86-64 always does) and
// gives exactly the bytes of its plain C++ twin.
#include <cstddef>
#include <cstdint>

#include "graphics/Bitmap.h"

namespace kv {

// Dest := (Dest * (100 - Percent) + Source * Percent) div 100 for the blue, green and red
// bytes of every pixel of Source's size; the fourth byte of Dest is kept. Percent is
// clamped to 0..100 and only the part that both bitmaps cover is blended.
void BlendBitmap(Bitmap& Dest, const Bitmap& Source, int32_t Percent);

// The blend of BlendBitmap over one run of pixels: dest[b] := (dest[b] * (100 - percent)
// + source[b] * percent) div 100 for the first three bytes of each of `pixels` pixels,
// the fourth byte kept; percent must be 0..100. BlendPixels is the fastest path the build
// has (SSE2 where the compiler targets it, which x86-64 always does); BlendPixelsPlain is
// plain C++ and gives the same bytes. kBlendPixelsVectorised tells which BlendPixels is.
void BlendPixels(uint8_t* dest, const uint8_t* source, size_t pixels, uint32_t percent);
void BlendPixelsPlain(uint8_t* dest, const uint8_t* source, size_t pixels, uint32_t percent);
#if defined(__SSE2__)
inline constexpr bool kBlendPixelsVectorised = true;
#else
inline constexpr bool kBlendPixelsVectorised = false;
#endif

// Turns Source by Angle about (CX, CY) into Dest (counter-clockwise on screen for a
// positive Angle), pulling each destination pixel from the source in 16.16 fixed point:
// C = Trunc(cos(-A) * 65536), S = Trunc(sin(-A) * 65536); for destination column x and
// row r (from the top), u = x + 1 - CX and v = H - r - CY (rows counted upward),
// sx = CX + hi(u * C - v * S), sy = CY + hi(u * S + v * C), where the products and sums
// wrap around in 32 bits and hi(t) is bits 16..31 of t as a signed 16-bit number. When
// 0 <= sx < W and 0 <= sy < H the pixel takes source pixel (sx, H - 1 - sy); otherwise
// it keeps its value. At A = 0 the copy is shifted: pixel (x, r) takes (x + 1, r - 1).
// W and H are Source's; pixels outside Dest are skipped. Dest may be Source itself.
void RotateBitmap(Bitmap& Dest, const Bitmap& Source, int32_t CX, int32_t CY, long double Angle);

}  // namespace kv
