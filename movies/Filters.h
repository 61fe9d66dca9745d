#pragma once
// Filters a display object carries (from its placement, its button record or a script's
// `filters`), kept with the parameters as the movie stores them, and the code that applies
// them to a drawn object's pixels.
#include <array>
#include <cstdint>
#include <vector>

#include "graphics/Geometry.h"
#include "movies/MovieGeometry.h"
#include "movies/script/Value.h"

namespace kv {
class Bitmap;
}

namespace kv::script {
class Vm;
}

namespace kv::movies {

// The kinds in the numbering the movie stores.
enum class FilterKind : uint8_t {
    DropShadow = 0,
    Blur = 1,
    Glow = 2,
    Bevel = 3,
    GradientGlow = 4,
    Convolution = 5,
    ColorMatrix = 6,
    GradientBevel = 7,
};

struct Filter {
    FilterKind Kind = FilterKind::Blur;
    Rgba Color{0, 0, 0, 255};          // drop shadow, glow; a bevel's shadow
    Rgba Highlight{255, 255, 255, 255};  // a bevel's highlight
    float BlurX = 4, BlurY = 4;        // pixels
    float Angle = 0.7853982f;          // radians
    float Distance = 4;                // pixels
    float Strength = 1;
    int Passes = 1;                    // 1..15: box blur passes
    bool Inner = false;
    bool Knockout = false;
    bool OnTop = false;                // bevels: drawn over the object's edge both ways
    bool CompositeSource = true;       // false: the object itself is hidden
    // Gradient glow and bevel: colours and their positions (0..255).
    std::vector<Rgba> GradientColors;
    std::vector<uint8_t> GradientRatios;
    // Colour matrix: four rows of five (red, green, blue, alpha, offset).
    std::array<float, 20> Matrix{1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0};
    // Convolution: MatrixX columns by MatrixY rows in Kernel, row after row.
    int MatrixX = 0, MatrixY = 0;
    std::vector<float> Kernel;
    float Divisor = 1, Bias = 0;
    bool PreserveAlpha = true;
    bool Clamp = true;       // edges repeat the nearest pixel; otherwise ClampColor
    Rgba ClampColor{0, 0, 0, 0};
};

using FilterList = std::vector<Filter>;

// How far (pixels, each side) the filters' result can reach beyond the drawn object when
// drawn at `scale` target pixels a stage pixel: the Rect holds the four margins.
Rect FilterReach(const FilterList& filters, float scale);

// Applies the filters in order, in place, to `area` of `layer` (premultiplied BGRA,
// transparent where the object is not; the area already includes the reach). The parts
// of `area` outside the layer are left out.
void ApplyFilters(Bitmap& layer, const Rect& area, const FilterList& filters, float scale);

// The filters a script sets (`clip.filters = [...]`): the filter objects in the array, in
// order; other values, and filters the engine does not draw, are skipped.
FilterList FiltersFromScript(script::Vm& vm, const script::Value& array);
// What reading `clip.filters` gives: a new array of new filter objects.
script::Value FiltersToScript(script::Vm& vm, const FilterList& filters);

}  // namespace kv::movies
