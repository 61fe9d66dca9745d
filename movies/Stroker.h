#pragma once
// Lines turned into polygons: a quadrilateral for each segment, a wedge on the outer
// side of each join (round, bevel or miter) and the caps at the ends. The pieces meet
// edge to edge and go to the rasterizer with one orientation, so under non-zero winding
// the line covers each pixel once.
#include <cstddef>
#include <vector>

#include "movies/MovieGeometry.h"
#include "movies/Rasterizer.h"
#include "movies/Shape.h"

namespace kv::movies {

struct StrokeStyle {
    float HalfWidth = 0.5f;  // pixels
    LineStyle::Cap StartCap = LineStyle::Cap::Round;
    LineStyle::Cap EndCap = LineStyle::Cap::Round;
    LineStyle::Join JoinStyle = LineStyle::Join::Round;
    // A miter reaches at most MiterLimit times the line's width beyond the joint; a
    // longer one is cut off there.
    float MiterLimit = 3;
};

class Stroker {
public:
    // Strokes the polyline of `count` points (pixels). With `joinEnds`, a polyline that
    // ends at its first point has a join there instead of caps. A polyline that stays on
    // one point draws its caps as a dot.
    void Stroke(const PointF* points, size_t count, bool joinEnds, const StrokeStyle& style, Rasterizer& out);

private:
    void Join(PointF p, PointF d0, PointF d1, const StrokeStyle& style, Rasterizer& out);
    void Cap(PointF p, PointF d, LineStyle::Cap cap, float h, Rasterizer& out);
    void Arc(PointF centre, PointF from, float angle, float h);

    std::vector<PointF> points_;
    std::vector<PointF> poly_;
};

}  // namespace kv::movies
