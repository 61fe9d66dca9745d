#pragma once
// What a clip's scripts draw with the drawing methods (beginFill, lineStyle, moveTo,
// lineTo, curveTo, endFill, clear): shapes in the clip's own space (twips), drawn below
// the clip's children, in the order they were drawn.
//
// A fill gathers the contours drawn from its beginFill to its endFill (each closed back to
// where it started, and filled even-odd); lines drawn meanwhile go over it. Lines drawn
// with no fill open go into shapes of their own.
#include <cstddef>
#include <optional>
#include <vector>

#include "movies/Shape.h"

namespace kv::script {
class Vm;
}

namespace kv::movies {

class ClipDrawing {
public:
    // At most this many edges a clip (fills and lines together); drawing past it is ignored.
    static constexpr size_t kMaxEdges = 1'000'000;

    const std::vector<Shape>& Shapes() const { return shapes_; }
    bool Empty() const { return shapes_.empty(); }
    // The box of what is drawn (lines with their width); false when nothing is.
    bool Bounds(TwipsRect& out) const;

    // Closes an open fill, then opens this one at the pen.
    void BeginFill(const FillStyle& fill);
    // Closes the open fill's last contour back to its start.
    void EndFill();
    // The line later segments are stroked with; none when empty.
    void SetLine(std::optional<LineStyle> line);
    const std::optional<LineStyle>& Line() const { return line_; }
    void MoveTo(PointF to);
    void LineTo(PointF to);
    void CurveTo(PointF control, PointF to);
    // Everything drawn goes, with the line style.
    void Clear();

private:
    static constexpr size_t kNone = static_cast<size_t>(-1);
    void Segment(const Edge& e);
    void CloseContour();
    void Grow(Shape& s, PointF p, float margin);

    std::vector<Shape> shapes_;
    std::vector<bool> bounded_;  // by shape: its Bounds hold what it has
    size_t fill_ = kNone;   // the shape of the open fill
    size_t lines_ = kNone;  // the shape that takes line segments now
    bool linePathOpen_ = false;  // the last line path ends at the pen and goes on
    std::optional<LineStyle> line_;
    PointF pen_{};
    PointF contourStart_{};
    size_t edges_ = 0;
};

// Adds beginFill, beginGradientFill, lineStyle, moveTo, lineTo, curveTo, endFill and clear
// to the movie clip prototype.
void InstallDrawingMethods(script::Vm& vm);

}  // namespace kv::movies
