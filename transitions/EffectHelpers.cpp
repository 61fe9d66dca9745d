#include "transitions/EffectHelpers.h"

#include <algorithm>
#include <utility>

namespace kv {

void ClipAndDraw(Bitmap& Screen, Region region, const Bitmap& Image) {
    Canvas& canvas = Screen.Canvas();
    CanvasLock lock(canvas);
    canvas.SelectClipRegion(std::move(region));
    struct NoClipOnExit {
        Canvas& canvas;
        ~NoClipOnExit() { canvas.SelectNoClip(); }
    } restore{canvas};
    canvas.Draw(0, 0, Image);
}

ProgressExtents ProgressGeometry(const Rect& R, uint16_t Step, uint8_t Progress) {
    ProgressExtents g{};
    g.W = std::max(R.Width(), 0);
    g.H = std::max(R.Height(), 0);
    if (g.W == 0 && g.H == 0) return g;
    if (g.W >= g.H) {
        g.PW = MulDiv(g.W, Progress, 100);
        g.PH = MulDiv(g.PW, g.H, g.W);
        g.S = MulDiv(g.W, Step, 90);
    } else {
        g.PH = MulDiv(g.H, Progress, 100);
        g.PW = MulDiv(g.PH, g.W, g.H);
        g.S = MulDiv(g.H, Step, 90);
    }
    return g;
}

namespace {

// The bars of one axis, grown X along a length L, on the pitch across a depth D.
void AddBars(const AxisRects& out, int64_t X, int64_t L, int64_t D, int32_t Snap, int32_t Mode) {
    const bool second = X > L;
    if (!second && X + Snap > L) X = L;
    for (int64_t i = second ? 5 : 0; i < D + 5; i += 10) {
        if (second) {
            out.Add(0, i - 5, L, i);
            if (Mode == 1 || Mode == 4) out.Add(2 * L - X, i, L, i + 5);
            else if (Mode == 2 || Mode == 5) out.Add(0, i, X - L, i + 5);
        } else if (Mode == 1 || Mode == 5) {
            out.Add(L - X, i, L, i + 5);
        } else if (Mode == 2 || Mode == 4) {
            out.Add(0, i, X, i + 5);
        } else if (Mode == 3) {
            out.Add(0, i + 5, X, i + 10);
            out.Add(L - X, i, L, i + 5);
        }
    }
}

}  // namespace

Region BarsRegion(int64_t X, int64_t Y, int32_t W, int32_t H, int32_t Snap, int32_t HorzMode,
                  int32_t VertMode) {
    RegionBuilder builder;
    AddBars(AxisRects(builder, false), X, W, H, Snap, HorzMode);
    AddBars(AxisRects(builder, true), Y, H, W, Snap, VertMode);
    return builder.Build();
}

}  // namespace kv
