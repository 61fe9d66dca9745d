#include "movies/Rasterizer.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>

namespace kv::movies {
namespace {

template <FillRule R>
uint8_t ToCover(float v) {
    float a = std::fabs(v);
    if constexpr (R == FillRule::EvenOdd) {
        if (a > 1.0f) {
            a -= 2.0f * std::floor(a * 0.5f);  // 0..2: inside an odd number of times below 1
            if (a > 1.0f) a = 2.0f - a;
        }
    }
    if (a >= 1.0f) return 255;
    return static_cast<uint8_t>(a * 255.0f + 0.5f);
}

bool Finite(double v) { return std::isfinite(v); }

// floor for values well inside the int range (coordinates already clipped), without a
// library call.
inline int FloorInt(double v) {
    const int i = static_cast<int>(v);
    return i - (v < static_cast<double>(i));
}

}  // namespace

void FlattenQuad(PointF p0, PointF c, PointF p1, float tolerance, std::vector<PointF>& out) {
    // The chord of a parabola over a parameter step h strays at most |p0 - 2c + p1| h^2 / 4
    // from it.
    const double ddx = double{p0.X} - 2.0 * c.X + p1.X, ddy = double{p0.Y} - 2.0 * c.Y + p1.Y;
    const double dd = std::sqrt(ddx * ddx + ddy * ddy);
    double steps = std::ceil(std::sqrt(dd / (4.0 * tolerance)));
    if (!(steps >= 1)) steps = 1;
    const int n = static_cast<int>(std::min(steps, 1024.0));
    for (int i = 1; i < n; ++i) {
        const double t = static_cast<double>(i) / n, u = 1 - t;
        out.push_back({static_cast<float>(u * u * p0.X + 2 * u * t * c.X + t * t * p1.X),
                       static_cast<float>(u * u * p0.Y + 2 * u * t * c.Y + t * t * p1.Y)});
    }
    out.push_back(p1);
}

void Rasterizer::Reset(const Rect& clip) {
    clip_ = clip.IsEmpty() ? Rect{} : clip;
    cells_.clear();
    lastX_ = lastY_ = INT_MIN;
    if (covers_.size() < static_cast<size_t>(clip_.Width())) covers_.resize(static_cast<size_t>(clip_.Width()));
}

void Rasterizer::AddLine(PointF from, PointF to) { Line(from.X, from.Y, to.X, to.Y); }

void Rasterizer::AddQuad(PointF from, PointF control, PointF to) {
    const float minX = std::min({from.X, control.X, to.X}), maxX = std::max({from.X, control.X, to.X});
    const float minY = std::min({from.Y, control.Y, to.Y}), maxY = std::max({from.Y, control.Y, to.Y});
    if (!(maxY > clip_.Top && minY < clip_.Bottom && minX < clip_.Right)) return;
    // Wholly left of the clip, only the rows an edge spans count, and those depend on
    // its ends alone.
    if (maxX <= clip_.Left) {
        AddLine(from, to);
        return;
    }
    flat_.clear();
    FlattenQuad(from, control, to, kCurveTolerance, flat_);
    PointF p = from;
    for (const PointF& q : flat_) {
        Line(p.X, p.Y, q.X, q.Y);
        p = q;
    }
}

void Rasterizer::AddPolygon(const PointF* points, size_t count) {
    if (count < 3) return;
    double area = 0;
    float minX = points[0].X, maxX = minX, minY = points[0].Y, maxY = minY;
    for (size_t i = 0; i < count; ++i) {
        const PointF& a = points[i];
        const PointF& b = points[(i + 1) % count];
        area += double{a.X} * b.Y - double{b.X} * a.Y;
        minX = std::min(minX, a.X);
        maxX = std::max(maxX, a.X);
        minY = std::min(minY, a.Y);
        maxY = std::max(maxY, a.Y);
    }
    // A closed polygon outside the clip on any side adds nothing inside it.
    if (!(maxY > clip_.Top && minY < clip_.Bottom && minX < clip_.Right && maxX > clip_.Left)) return;
    if (area >= 0) {
        for (size_t i = 0; i < count; ++i) {
            const PointF& a = points[i];
            const PointF& b = points[(i + 1) % count];
            Line(a.X, a.Y, b.X, b.Y);
        }
    } else {
        for (size_t i = count; i-- > 0;) {
            const PointF& a = points[(i + 1) % count];
            const PointF& b = points[i];
            Line(a.X, a.Y, b.X, b.Y);
        }
    }
}

void Rasterizer::Line(double x0, double y0, double x1, double y1) {
    if (y0 == y1 || !Finite(x0) || !Finite(y0) || !Finite(x1) || !Finite(y1)) return;
    const double T = clip_.Top, B = clip_.Bottom, L = clip_.Left, R = clip_.Right;
    if ((y0 <= T && y1 <= T) || (y0 >= B && y1 >= B) || (x0 >= R && x1 >= R)) return;

    // Rows outside the clip are dropped: coverage runs along rows only.
    const double dxdy = (x1 - x0) / (y1 - y0);
    double ya = std::clamp(y0, T, B), yb = std::clamp(y1, T, B);
    double xa = ya == y0 ? x0 : x0 + (ya - y0) * dxdy;
    double xb = yb == y1 ? x1 : x0 + (yb - y0) * dxdy;
    if (ya == yb) return;

    // Columns: a piece left of the clip covers every pixel of its rows, as the same piece
    // on the clip's left side does; a piece right of the clip covers none.
    double ts[4] = {0, 0, 0, 1};
    int n = 1;
    if (xa != xb) {
        for (double edge : {L, R}) {
            const double t = (edge - xa) / (xb - xa);
            if (t > 0 && t < 1) ts[n++] = t;
        }
        if (n == 3 && ts[1] > ts[2]) std::swap(ts[1], ts[2]);
    }
    ts[n] = 1;
    double px = xa, py = ya;
    for (int i = 1; i <= n; ++i) {
        const bool last = i == n;
        const double qx = last ? xb : xa + (xb - xa) * ts[i];
        const double qy = last ? yb : ya + (yb - ya) * ts[i];
        const double mid = (px + qx) * 0.5;
        if (mid < R) {
            if (mid <= L)
                Walk(L, py, L, qy);
            else
                Walk(std::clamp(px, L, R), py, std::clamp(qx, L, R), qy);
        }
        px = qx;
        py = qy;
    }
}

// An edge inside the clip, row by row.
void Rasterizer::Walk(double x0, double y0, double x1, double y1) {
    if (y0 == y1) return;
    const double d = (x1 - x0) / (y1 - y0);
    double x = x0, y = y0;
    if (y0 < y1) {
        int row = static_cast<int>(std::floor(y0));
        for (;;) {
            double ny = row + 1.0;
            const bool end = ny >= y1;
            if (end) ny = y1;
            const double nx = end ? x1 : x0 + (ny - y0) * d;
            RowCells(row, x, y - row, nx, ny - row);
            if (end) break;
            x = nx;
            y = ny;
            ++row;
        }
    } else {
        int row = static_cast<int>(std::ceil(y0)) - 1;
        for (;;) {
            double ny = row;
            const bool end = ny <= y1;
            if (end) ny = y1;
            const double nx = end ? x1 : x0 + (ny - y0) * d;
            RowCells(row, x, y - row, nx, ny - row);
            if (end) break;
            x = nx;
            y = ny;
            --row;
        }
    }
}

// One row's part of an edge, with y measured from the row's top (0..1).
void Rasterizer::RowCells(int row, double x0, double y0, double x1, double y1) {
    const double dy = y1 - y0;
    if (dy == 0) return;
    const int c0 = FloorInt(x0), c1 = FloorInt(x1);
    if (c0 == c1) {
        Cell(c0, row, static_cast<float>(dy), static_cast<float>(dy * (c0 + 1 - (x0 + x1) * 0.5)));
        return;
    }
    const double dydx = dy / (x1 - x0);
    double xa = x0, ya = y0;
    if (c1 > c0) {
        for (int c = c0; c < c1; ++c) {
            const double xb = c + 1.0, yb = y0 + (xb - x0) * dydx, d = yb - ya;
            Cell(c, row, static_cast<float>(d), static_cast<float>(d * (c + 1 - (xa + xb) * 0.5)));
            xa = xb;
            ya = yb;
        }
    } else {
        for (int c = c0; c > c1; --c) {
            const double xb = c, yb = y0 + (xb - x0) * dydx, d = yb - ya;
            Cell(c, row, static_cast<float>(d), static_cast<float>(d * (c + 1 - (xa + xb) * 0.5)));
            xa = xb;
            ya = yb;
        }
    }
    const double d = y1 - ya;
    Cell(c1, row, static_cast<float>(d), static_cast<float>(d * (c1 + 1 - (xa + x1) * 0.5)));
}

void Rasterizer::Sweep(RowSink& sink, FillRule rule) {
    if (rule == FillRule::EvenOdd)
        SweepRows<FillRule::EvenOdd>(sink);
    else
        SweepRows<FillRule::NonZero>(sink);
}

template <FillRule R>
void Rasterizer::SweepRows(RowSink& sink) {
    if (cells_.empty()) return;
    int minY = INT_MAX, maxY = INT_MIN;
    for (const CellData& c : cells_) {
        minY = std::min(minY, c.Y);
        maxY = std::max(maxY, c.Y);
    }
    // Cells by row (a counting sort), then by column within each row.
    const size_t rows = static_cast<size_t>(maxY - minY) + 1;
    rowStart_.assign(rows + 1, 0);
    for (const CellData& c : cells_) ++rowStart_[static_cast<size_t>(c.Y - minY) + 1];
    for (size_t r = 0; r < rows; ++r) rowStart_[r + 1] += rowStart_[r];
    sorted_.resize(cells_.size());
    {
        // rowStart_[r] advances while filling and ends at the next row's start; shifted back after.
        for (const CellData& c : cells_) sorted_[rowStart_[static_cast<size_t>(c.Y - minY)]++] = c;
        for (size_t r = rows; r > 0; --r) rowStart_[r] = rowStart_[r - 1];
        rowStart_[0] = 0;
    }

    // Each row's cells go into dense per-column sums, with a bit a column saying which
    // hold any: the row is read back in column order from the bits, without sorting. The
    // sums are zero between rows (each is cleared as it is read).
    const int left = clip_.Left, right = clip_.Right;
    const size_t width = static_cast<size_t>(right - left);
    const size_t words = (width + 63) / 64;
    if (cellCover_.size() < width) {
        cellCover_.assign(width, 0.0f);
        cellArea_.assign(width, 0.0f);
    }
    if (occupied_.size() < words) occupied_.assign(words, 0);
    float* cellCover = cellCover_.data();
    float* cellArea = cellArea_.data();
    uint64_t* occupied = occupied_.data();
    for (size_t r = 0; r < rows; ++r) {
        const CellData* first = sorted_.data() + rowStart_[r];
        const CellData* last = sorted_.data() + rowStart_[r + 1];
        if (first == last) continue;
        size_t lowWord = words, highWord = 0;
        for (const CellData* c = first; c < last; ++c) {
            const size_t i = static_cast<size_t>(c->X - left);
            if (i >= width) continue;
            const size_t w = i >> 6;
            occupied[w] |= uint64_t{1} << (i & 63);
            cellCover[i] += c->Cover;
            cellArea[i] += c->Area;
            lowWord = std::min(lowWord, w);
            highWord = std::max(highWord, w);
        }
        spans_.clear();
        float acc = 0;
        int next = left;  // the first pixel after the last cell
        for (size_t w = lowWord; w <= highWord && w < words; ++w) {
            uint64_t bits = occupied[w];
            occupied[w] = 0;
            while (bits) {
                const size_t i = w * 64 + static_cast<size_t>(std::countr_zero(bits));
                bits &= bits - 1;
                const int x = left + static_cast<int>(i);
                if (x > next) {
                    const uint8_t between = ToCover<R>(acc);
                    if (between) spans_.push_back({next, x - next, nullptr, between});
                }
                covers_[i] = ToCover<R>(acc + cellArea[i]);
                acc += cellCover[i];
                cellCover[i] = cellArea[i] = 0;
                if (!spans_.empty() && spans_.back().Covers && spans_.back().X + spans_.back().Len == x)
                    ++spans_.back().Len;
                else
                    spans_.push_back({x, 1, &covers_[i], 0});
                next = x + 1;
            }
        }
        if (next < right) {
            const uint8_t rest = ToCover<R>(acc);
            if (rest) spans_.push_back({next, right - next, nullptr, rest});
        }
        if (!spans_.empty()) sink.Row(minY + static_cast<int>(r), spans_.data(), spans_.size());
    }
}

}  // namespace kv::movies
