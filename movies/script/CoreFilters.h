#pragma once
// The flash.filters classes as scripts see them: each filter object keeps its parameters
// in the units scripts use (angles in degrees, colours as 0xRRGGBB with a separate alpha
// from 0 to 1). The movie engine turns them into the filters it draws.
#include <cstdint>
#include <string>
#include <vector>

#include "movies/script/Vm.h"

namespace kv::script {

struct FilterParams {
    // The first eight in the numbering movies store them in.
    enum Kind : uint8_t {
        DropShadow = 0,
        Blur = 1,
        Glow = 2,
        Bevel = 3,
        GradientGlow = 4,
        Convolution = 5,
        ColorMatrix = 6,
        GradientBevel = 7,
        DisplacementMap = 8,
    };
    Kind Type = Blur;
    double Distance = 4, Angle = 45;  // degrees
    uint32_t Color = 0;               // 0xRRGGBB: shadow, glow, convolution edge, displacement
    double Alpha = 1;
    double BlurX = 4, BlurY = 4, Strength = 1;
    int Quality = 1;
    bool Inner = false, Knockout = false, HideObject = false;
    uint32_t HighlightColor = 0xFFFFFF;  // bevel
    double HighlightAlpha = 1;
    uint32_t ShadowColor = 0;
    double ShadowAlpha = 1;
    std::string BevelType = "inner";  // "inner", "outer" or "full"
    std::vector<uint32_t> Colors;     // gradients
    std::vector<double> Alphas, Ratios;
    std::vector<double> Matrix;       // colour matrix (20) or convolution (MatrixX * MatrixY)
    int MatrixX = 0, MatrixY = 0;
    double Divisor = 1, Bias = 0;
    bool PreserveAlpha = true, Clamp = true;
    Value MapBitmap;                  // displacement map
    double MapX = 0, MapY = 0, ScaleX = 0, ScaleY = 0;
    int ComponentX = 0, ComponentY = 0;
    std::string Mode = "wrap";
};

// The filters in a script's array (the `filters` a script sets on a clip): objects that
// are no filters are skipped, as are displacement maps' bitmaps the engine cannot read.
std::vector<FilterParams> FilterParamsFromScript(Vm& vm, const Value& array);
// A new array of new filter objects of the movie's flash.filters classes.
Value FilterParamsToScript(Vm& vm, const std::vector<FilterParams>& filters);

}  // namespace kv::script
