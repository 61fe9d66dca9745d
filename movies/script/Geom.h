#pragma once
// What the geometry classes (flash.geom) and the bitmaps share: making points and
// rectangles as scripts see them, and reading one given to a native.
#include "movies/script/Vm.h"

namespace kv::script {

// The class flash.geom.<name> as the movie sees it now; null when a script removed it.
Object* GeomClass(Vm& vm, const char* name);
// A new Point / Rectangle made through the movie's class (a plain object with the same
// members when the class is gone).
Value NewPoint(Vm& vm, double x, double y);
Value NewRectangle(Vm& vm, double x, double y, double width, double height);

struct RectangleParts {
    double X = 0, Y = 0, Width = 0, Height = 0;
};
// The eight numbers of a ColorTransform (multipliers red, green, blue, alpha, then the
// offsets in that order); false when `v` is no ColorTransform.
bool ReadColorTransform(const Value& v, double out[8]);

class ClipObject;
// A flash.geom.Transform of the clip, made through the movie's class (undefined when the
// class is gone).
Value NewTransform(Vm& vm, ClipObject* clip);
// Gives `to` the matrix and colour transform of the clip a Transform stands for; anything
// else leaves it as it is.
void ApplyTransform(const Value& transform, ClipObject* to);

// The Color class (a clip's colour transform as setRGB and setTransform see it).
void InstallColor(Vm& vm);

// The members x, y, width and height of any value, as numbers (NaN when missing).
RectangleParts ReadRectangle(Vm& vm, const Value& v);

}  // namespace kv::script
