#pragma once
// Vector shapes as the movie defines them: fill styles, line styles, and paths whose
// edges each carry a fill on their left (Fill0) and one on their right (Fill1) and
// perhaps a line. Every coordinate is in twips, in the shape's own space.
#include <cstdint>
#include <vector>

#include "movies/MovieGeometry.h"

namespace kv::movies {

enum class FillKind : uint8_t { Solid, LinearGradient, RadialGradient, FocalGradient, Bitmap };

struct GradientStop {
    uint8_t Ratio = 0;  // 0..255 along the gradient
    Rgba Color;
    friend bool operator==(const GradientStop&, const GradientStop&) = default;
};

struct Gradient {
    enum class Spread : uint8_t { Pad, Reflect, Repeat };
    enum class Interpolation : uint8_t { Rgb, LinearRgb };
    Spread SpreadMode = Spread::Pad;
    Interpolation InterpolationMode = Interpolation::Rgb;
    std::vector<GradientStop> Stops;  // 1..15 stops, ratios ascending
    float FocalPoint = 0;             // -1..1, focal gradients only
    friend bool operator==(const Gradient&, const Gradient&) = default;
};

struct FillStyle {
    FillKind Kind = FillKind::Solid;
    Rgba Color;  // Solid
    // Gradients: maps the gradient square (-16384..16384 twips on both axes; a linear
    // gradient runs along x, a radial one outward from the centre) into shape space.
    // Bitmaps: maps the bitmap's pixels (one unit a pixel) into shape space.
    Matrix FillMatrix;
    Gradient Gradients;    // the three gradient kinds
    uint16_t BitmapId = 0; // Bitmap: the character id of the bitmap (65535: none)
    bool Repeat = true;    // Bitmap: repeating (true) or clipped, edge pixels extended
    bool Smooth = true;    // Bitmap: bilinear (true) or nearest pixel
    friend bool operator==(const FillStyle&, const FillStyle&) = default;
};

struct LineStyle {
    enum class Cap : uint8_t { Round, None, Square };
    enum class Join : uint8_t { Round, Bevel, Miter };
    uint16_t Width = 0;  // twips; 0 is a hairline (one pixel wide whatever the scale)
    Rgba Color;
    Cap StartCap = Cap::Round;
    Cap EndCap = Cap::Round;
    Join JoinStyle = Join::Round;
    float MiterLimit = 3;
    bool NoClose = false;
    // The width does not grow or shrink with the shape's own horizontal or vertical scale
    // (only with the stage's).
    bool NoHScale = false, NoVScale = false;
    bool HasFill = false;  // the line is painted with Fill instead of Color
    FillStyle Fill;
    friend bool operator==(const LineStyle&, const LineStyle&) = default;
};

struct Edge {
    bool Curved = false;  // a quadratic curve through Control, else a straight line
    PointF Control;
    PointF To;
    friend bool operator==(const Edge&, const Edge&) = default;
};

// A run of connected edges with one set of styles. Style numbers are 1-based indexes
// into the shape's Fills and Lines (the reader flattens the movie's style groups into
// one list each); 0 means none.
struct Path {
    uint32_t Fill0 = 0;  // the fill on the left of the edges, as they run
    uint32_t Fill1 = 0;  // the fill on their right
    uint32_t Line = 0;
    PointF Start;
    std::vector<Edge> Edges;
    friend bool operator==(const Path&, const Path&) = default;
};

struct Shape {
    TwipsRect Bounds;
    std::vector<FillStyle> Fills;
    std::vector<LineStyle> Lines;
    std::vector<Path> Paths;
    // Each fill covers what lies inside its edges an odd number of times, unless the shape
    // asks for non-zero winding (a flag of the newest shape records).
    bool NonZeroWinding = false;
    friend bool operator==(const Shape&, const Shape&) = default;
};

// A shape that morphs between two forms of the same paths: Start and End have the
// same styles and paths, element by element, differing only in their values (the reader
// turns a straight edge paired with a curved one into a curve).
struct MorphShape {
    Shape Start;
    Shape End;
};

// The morph at ratio 0..1 (the placed ratio / 65535): every coordinate, colour, width and
// matrix interpolated linearly.
Shape MorphAt(const MorphShape& morph, float ratio);

}  // namespace kv::movies
