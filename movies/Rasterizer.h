#pragma once
// Anti-aliased scan conversion with exact area coverage.
//
// Edges are added in target pixel coordinates (y downward). Each edge leaves, in every
// pixel cell it crosses, the signed height it covers there ("cover") and the signed
// part of the cell to its right ("area"). Sweeping a row left to right, a pixel's
// coverage is the sum of the covers of the cells before it plus its own area; between
// cells it stays constant, so a row comes out as runs of per-pixel coverage and long
// spans of one coverage. Under non-zero winding the coverage is |sum| limited to 1;
// under even-odd, |sum| folded into 0..1 (1 inside once, 0 inside twice).
//
// Edges need not be added as closed loops, but together they must close (every point
// reached as often as left), as the edges of a fill region or a set of polygons do.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "graphics/Geometry.h"
#include "movies/MovieGeometry.h"

namespace kv::movies {

// A run of pixels X .. X+Len-1 in one row: coverage Covers[i] each (0..255), or Cover
// for all of them when Covers is null.
struct CoverageSpan {
    int32_t X = 0;
    int32_t Len = 0;
    const uint8_t* Covers = nullptr;
    uint8_t Cover = 0;
};

// Receives the rows of a sweep, top to bottom, each with its spans left to right (no
// span empty, none overlapping, all inside the clip).
enum class FillRule : uint8_t { NonZero, EvenOdd };

class RowSink {
public:
    virtual void Row(int y, const CoverageSpan* spans, size_t count) = 0;

protected:
    ~RowSink() = default;
};

// Appends the quadratic curve from p0 through control c to p1 as straight lines to
// `out` (p0 not included, p1 last), within `tolerance` pixels of the curve.
void FlattenQuad(PointF p0, PointF c, PointF p1, float tolerance, std::vector<PointF>& out);

// The flattening tolerance of curves, in pixels.
inline constexpr float kCurveTolerance = 0.125f;

class Rasterizer {
public:
    // Starts afresh: no edges, coverage limited to the pixels of `clip`.
    void Reset(const Rect& clip);
    const Rect& Clip() const { return clip_; }

    void AddLine(PointF from, PointF to);
    void AddQuad(PointF from, PointF control, PointF to);
    // A closed polygon of `count` points (the last joined to the first), turned if need
    // be so that every polygon adds with the same sign: overlapping polygons then
    // count once under non-zero winding.
    void AddPolygon(const PointF* points, size_t count);

    bool HasEdges() const { return !cells_.empty(); }

    // Delivers the coverage, row by row, to `sink`. The edges stay until Reset.
    void Sweep(RowSink& sink, FillRule rule = FillRule::NonZero);

private:
    template <FillRule R>
    void SweepRows(RowSink& sink);
    void Line(double x0, double y0, double x1, double y1);
    void Walk(double x0, double y0, double x1, double y1);
    void RowCells(int row, double x0, double y0, double x1, double y1);
    void Cell(int x, int y, float cover, float area) {
        if (x >= clip_.Right) return;
        if (x == lastX_ && y == lastY_) {
            cells_.back().Cover += cover;
            cells_.back().Area += area;
            return;
        }
        cells_.push_back({x, y, cover, area});
        lastX_ = x;
        lastY_ = y;
    }

    struct CellData {
        int32_t X, Y;
        float Cover, Area;
    };
    Rect clip_;
    std::vector<CellData> cells_;
    std::vector<CellData> sorted_;
    std::vector<uint32_t> rowStart_;
    std::vector<uint8_t> covers_;
    std::vector<float> cellCover_, cellArea_;  // a row's cells by column (from clip_.Left)
    std::vector<uint64_t> occupied_;           // which of them hold a cell: all clear between rows
    std::vector<CoverageSpan> spans_;
    std::vector<PointF> flat_;
    int lastX_ = 0, lastY_ = 0;
};

}  // namespace kv::movies
