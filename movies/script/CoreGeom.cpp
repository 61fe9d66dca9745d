// flash.geom: Point, Rectangle and Matrix are plain objects whose members scripts may set
// to anything (methods read them as numbers when they compute); ColorTransform keeps its
// eight numbers natively behind properties. The package exists for movies of version 8
// and later.
#include <algorithm>
#include <functional>
#include <cmath>
#include <string>
#include <vector>

#include "movies/script/Clip.h"
#include "movies/script/Geom.h"

namespace kv::script {

Object* GeomClass(Vm& vm, const char* name) {
    Value flash = vm.Global->Get(vm, "flash");
    if (!flash.IsObject()) return nullptr;
    Value geom = vm.GetMember(flash, "geom");
    if (!geom.IsObject()) return nullptr;
    Object* c = vm.GetMember(geom, name).AsObject();
    return c && c->IsFunction() ? c : nullptr;
}

namespace {

Value MakeThrough(Vm& vm, const char* className, const std::vector<const char*>& names,
                  const std::vector<Value>& values) {
    if (Object* c = GeomClass(vm, className)) {
        Value made = vm.Construct(Value(c), values);
        if (made.IsObject()) return made;
    }
    Object* o = vm.NewObject();
    for (size_t i = 0; i < names.size(); ++i) o->Set(vm, names[i], values[i]);
    return Value(o);
}

double Num(Vm& vm, const Value& target, const char* name) { return vm.ToNumber(vm.GetMember(target, name)); }
std::string Text(Vm& vm, const Value& target, const char* name) {
    return vm.ToString(vm.GetMember(target, name)).Text();
}

// The constructors of the plain classes: no arguments gives the defaults, otherwise each
// member takes its argument as given (undefined when missing).
void InitMembers(Vm& vm, const Value& self, Args args, const std::vector<const char*>& names,
                 const std::vector<double>& defaults) {
    Object* o = self.AsObject();
    if (!o) return;
    for (size_t i = 0; i < names.size(); ++i) {
        if (args.empty())
            o->Set(vm, names[i], Value(defaults[i]));
        else
            o->Set(vm, names[i], i < args.size() ? args[i] : Value());
    }
}

void SetNum(Vm& vm, const Value& self, const char* name, double v) { vm.SetMember(self, name, Value(v)); }

Object* Getter(Vm& vm, NativeFunction f) { return vm.NewNative(std::move(f)); }

// ---- Point --------------------------------------------------------------------------------------

FunctionObject* InstallPoint(Vm& vm, Object* geom) {
    Object* proto = vm.New<Object>(vm.Protos.Object);
    FunctionObject* ctor = vm.NewClass(
        [](Vm& vm, const Value& self, Args args) -> Value {
            InitMembers(vm, self, args, {"x", "y"}, {0, 0});
            return Value();
        },
        proto);
    proto->DefineNative(vm, "toString", [](Vm& vm, const Value& self, Args) -> Value {
        return Value("(x=" + Text(vm, self, "x") + ", y=" + Text(vm, self, "y") + ")");
    });
    proto->DefineNative(vm, "clone", [](Vm& vm, const Value& self, Args) -> Value {
        return MakeThrough(vm, "Point", {"x", "y"}, {vm.GetMember(self, "x"), vm.GetMember(self, "y")});
    });
    auto arith = [](double sign) {
        return [sign](Vm& vm, const Value& self, Args args) -> Value {
            const Value other = args.empty() ? Value() : args[0];
            return NewPoint(vm, Num(vm, self, "x") + sign * Num(vm, other, "x"),
                            Num(vm, self, "y") + sign * Num(vm, other, "y"));
        };
    };
    proto->DefineNative(vm, "add", arith(1));
    proto->DefineNative(vm, "subtract", arith(-1));
    proto->DefineNative(vm, "equals", [](Vm& vm, const Value& self, Args args) -> Value {
        if (args.empty() || !args[0].IsObject()) return Value(false);
        Object* c = GeomClass(vm, "Point");
        if (c && !vm.InstanceOf(args[0], c)) return Value(false);
        return Value(Num(vm, self, "x") == Num(vm, args[0], "x") && Num(vm, self, "y") == Num(vm, args[0], "y"));
    });
    proto->DefineNative(vm, "offset", [](Vm& vm, const Value& self, Args args) -> Value {
        SetNum(vm, self, "x", Num(vm, self, "x") + (args.size() > 0 ? vm.ToNumber(args[0]) : NAN));
        SetNum(vm, self, "y", Num(vm, self, "y") + (args.size() > 1 ? vm.ToNumber(args[1]) : NAN));
        return Value();
    });
    proto->DefineNative(vm, "normalize", [](Vm& vm, const Value& self, Args args) -> Value {
        const double x = Num(vm, self, "x"), y = Num(vm, self, "y");
        const double len = std::sqrt(x * x + y * y);
        if (len == 0) return Value();
        const double want = args.empty() ? NAN : vm.ToNumber(args[0]);
        SetNum(vm, self, "x", x * want / len);
        SetNum(vm, self, "y", y * want / len);
        return Value();
    });
    proto->DefineVirtual(vm, "length", Getter(vm, [](Vm& vm, const Value& self, Args) -> Value {
                             const double x = Num(vm, self, "x"), y = Num(vm, self, "y");
                             return Value(std::sqrt(x * x + y * y));
                         }),
                         nullptr, kDontEnum);

    ctor->DefineNative(vm, "distance", [](Vm& vm, const Value&, Args args) -> Value {
        if (args.size() < 2) return Value();
        const double dx = Num(vm, args[0], "x") - Num(vm, args[1], "x");
        const double dy = Num(vm, args[0], "y") - Num(vm, args[1], "y");
        return Value(std::sqrt(dx * dx + dy * dy));
    });
    ctor->DefineNative(vm, "interpolate", [](Vm& vm, const Value&, Args args) -> Value {
        const Value a = args.size() > 0 ? args[0] : Value();
        const Value b = args.size() > 1 ? args[1] : Value();
        const double f = args.size() > 2 ? vm.ToNumber(args[2]) : NAN;
        const double bx = Num(vm, b, "x"), by = Num(vm, b, "y");
        return NewPoint(vm, bx + f * (Num(vm, a, "x") - bx), by + f * (Num(vm, a, "y") - by));
    });
    ctor->DefineNative(vm, "polar", [](Vm& vm, const Value&, Args args) -> Value {
        const double len = args.size() > 0 ? vm.ToNumber(args[0]) : NAN;
        const double angle = args.size() > 1 ? vm.ToNumber(args[1]) : NAN;
        return NewPoint(vm, len * std::cos(angle), len * std::sin(angle));
    });
    geom->Define(vm, "Point", Value(ctor));
    return ctor;
}

// ---- Rectangle ----------------------------------------------------------------------------------

void InstallRectangle(Vm& vm, Object* geom) {
    Object* proto = vm.New<Object>(vm.Protos.Object);
    FunctionObject* ctor = vm.NewClass(
        [](Vm& vm, const Value& self, Args args) -> Value {
            InitMembers(vm, self, args, {"x", "y", "width", "height"}, {0, 0, 0, 0});
            return Value();
        },
        proto);
    proto->DefineNative(vm, "toString", [](Vm& vm, const Value& self, Args) -> Value {
        return Value("(x=" + Text(vm, self, "x") + ", y=" + Text(vm, self, "y") + ", w=" + Text(vm, self, "width") +
                     ", h=" + Text(vm, self, "height") + ")");
    });
    proto->DefineNative(vm, "clone", [](Vm& vm, const Value& self, Args) -> Value {
        return MakeThrough(vm, "Rectangle", {"x", "y", "width", "height"},
                           {vm.GetMember(self, "x"), vm.GetMember(self, "y"), vm.GetMember(self, "width"),
                            vm.GetMember(self, "height")});
    });
    proto->DefineNative(vm, "isEmpty", [](Vm& vm, const Value& self, Args) -> Value {
        return Value(!(Num(vm, self, "width") > 0) || !(Num(vm, self, "height") > 0));
    });
    proto->DefineNative(vm, "setEmpty", [](Vm& vm, const Value& self, Args) -> Value {
        for (const char* n : {"x", "y", "width", "height"}) SetNum(vm, self, n, 0);
        return Value();
    });
    proto->DefineNative(vm, "contains", [](Vm& vm, const Value& self, Args args) -> Value {
        const RectangleParts r = ReadRectangle(vm, self);
        const double x = args.size() > 0 ? vm.ToNumber(args[0]) : NAN;
        const double y = args.size() > 1 ? vm.ToNumber(args[1]) : NAN;
        return Value(x >= r.X && x < r.X + r.Width && y >= r.Y && y < r.Y + r.Height);
    });
    proto->DefineNative(vm, "containsPoint", [](Vm& vm, const Value& self, Args args) -> Value {
        const RectangleParts r = ReadRectangle(vm, self);
        const Value p = args.empty() ? Value() : args[0];
        const double x = Num(vm, p, "x"), y = Num(vm, p, "y");
        return Value(x >= r.X && x < r.X + r.Width && y >= r.Y && y < r.Y + r.Height);
    });
    proto->DefineNative(vm, "containsRectangle", [](Vm& vm, const Value& self, Args args) -> Value {
        const RectangleParts r = ReadRectangle(vm, self);
        const RectangleParts o = ReadRectangle(vm, args.empty() ? Value() : args[0]);
        return Value(o.X >= r.X && o.Y >= r.Y && o.X + o.Width <= r.X + r.Width && o.Y + o.Height <= r.Y + r.Height);
    });
    proto->DefineNative(vm, "equals", [](Vm& vm, const Value& self, Args args) -> Value {
        if (args.empty() || !args[0].IsObject()) return Value(false);
        Object* c = GeomClass(vm, "Rectangle");
        if (c && !vm.InstanceOf(args[0], c)) return Value(false);
        const RectangleParts r = ReadRectangle(vm, self), o = ReadRectangle(vm, args[0]);
        return Value(r.X == o.X && r.Y == o.Y && r.Width == o.Width && r.Height == o.Height);
    });
    auto inflate = [](Vm& vm, const Value& self, double dx, double dy) {
        SetNum(vm, self, "x", Num(vm, self, "x") - dx);
        SetNum(vm, self, "width", Num(vm, self, "width") + 2 * dx);
        SetNum(vm, self, "y", Num(vm, self, "y") - dy);
        SetNum(vm, self, "height", Num(vm, self, "height") + 2 * dy);
    };
    proto->DefineNative(vm, "inflate", [inflate](Vm& vm, const Value& self, Args args) -> Value {
        inflate(vm, self, args.size() > 0 ? vm.ToNumber(args[0]) : NAN, args.size() > 1 ? vm.ToNumber(args[1]) : NAN);
        return Value();
    });
    proto->DefineNative(vm, "inflatePoint", [inflate](Vm& vm, const Value& self, Args args) -> Value {
        const Value p = args.empty() ? Value() : args[0];
        inflate(vm, self, Num(vm, p, "x"), Num(vm, p, "y"));
        return Value();
    });
    auto offset = [](Vm& vm, const Value& self, double dx, double dy) {
        SetNum(vm, self, "x", Num(vm, self, "x") + dx);
        SetNum(vm, self, "y", Num(vm, self, "y") + dy);
    };
    proto->DefineNative(vm, "offset", [offset](Vm& vm, const Value& self, Args args) -> Value {
        offset(vm, self, args.size() > 0 ? vm.ToNumber(args[0]) : NAN, args.size() > 1 ? vm.ToNumber(args[1]) : NAN);
        return Value();
    });
    proto->DefineNative(vm, "offsetPoint", [offset](Vm& vm, const Value& self, Args args) -> Value {
        const Value p = args.empty() ? Value() : args[0];
        offset(vm, self, Num(vm, p, "x"), Num(vm, p, "y"));
        return Value();
    });
    proto->DefineNative(vm, "intersects", [](Vm& vm, const Value& self, Args args) -> Value {
        const RectangleParts r = ReadRectangle(vm, self);
        const RectangleParts o = ReadRectangle(vm, args.empty() ? Value() : args[0]);
        return Value(std::max(r.X, o.X) < std::min(r.X + r.Width, o.X + o.Width) &&
                     std::max(r.Y, o.Y) < std::min(r.Y + r.Height, o.Y + o.Height));
    });
    proto->DefineNative(vm, "intersection", [](Vm& vm, const Value& self, Args args) -> Value {
        const RectangleParts r = ReadRectangle(vm, self);
        const RectangleParts o = ReadRectangle(vm, args.empty() ? Value() : args[0]);
        const double x0 = std::max(r.X, o.X), y0 = std::max(r.Y, o.Y);
        const double x1 = std::min(r.X + r.Width, o.X + o.Width), y1 = std::min(r.Y + r.Height, o.Y + o.Height);
        if (!(x0 < x1) || !(y0 < y1)) return NewRectangle(vm, 0, 0, 0, 0);
        return NewRectangle(vm, x0, y0, x1 - x0, y1 - y0);
    });
    proto->DefineNative(vm, "union", [](Vm& vm, const Value& self, Args args) -> Value {
        const RectangleParts r = ReadRectangle(vm, self);
        const RectangleParts o = ReadRectangle(vm, args.empty() ? Value() : args[0]);
        auto empty = [](const RectangleParts& p) { return !(p.Width > 0) || !(p.Height > 0); };
        if (empty(r)) return NewRectangle(vm, o.X, o.Y, o.Width, o.Height);
        if (empty(o)) return NewRectangle(vm, r.X, r.Y, r.Width, r.Height);
        const double x0 = std::min(r.X, o.X), y0 = std::min(r.Y, o.Y);
        const double x1 = std::max(r.X + r.Width, o.X + o.Width), y1 = std::max(r.Y + r.Height, o.Y + o.Height);
        return NewRectangle(vm, x0, y0, x1 - x0, y1 - y0);
    });

    // The edges and corners, read and written through x, y, width and height.
    auto virt = [&](const char* name, NativeFunction get, NativeFunction set) {
        proto->DefineVirtual(vm, name, vm.NewNative(std::move(get)), vm.NewNative(std::move(set)), kDontEnum);
    };
    auto arg = [](Vm& vm, Args args) { return args.empty() ? NAN : vm.ToNumber(args[0]); };
    virt("left", [](Vm& vm, const Value& self, Args) { return vm.GetMember(self, "x"); },
         [arg](Vm& vm, const Value& self, Args args) {
             const double v = arg(vm, args);
             SetNum(vm, self, "width", Num(vm, self, "width") + Num(vm, self, "x") - v);
             SetNum(vm, self, "x", v);
             return Value();
         });
    virt("top", [](Vm& vm, const Value& self, Args) { return vm.GetMember(self, "y"); },
         [arg](Vm& vm, const Value& self, Args args) {
             const double v = arg(vm, args);
             SetNum(vm, self, "height", Num(vm, self, "height") + Num(vm, self, "y") - v);
             SetNum(vm, self, "y", v);
             return Value();
         });
    virt("right", [](Vm& vm, const Value& self, Args) { return Value(Num(vm, self, "x") + Num(vm, self, "width")); },
         [arg](Vm& vm, const Value& self, Args args) {
             SetNum(vm, self, "width", arg(vm, args) - Num(vm, self, "x"));
             return Value();
         });
    virt("bottom", [](Vm& vm, const Value& self, Args) { return Value(Num(vm, self, "y") + Num(vm, self, "height")); },
         [arg](Vm& vm, const Value& self, Args args) {
             SetNum(vm, self, "height", arg(vm, args) - Num(vm, self, "y"));
             return Value();
         });
    virt("topLeft", [](Vm& vm, const Value& self, Args) { return NewPoint(vm, Num(vm, self, "x"), Num(vm, self, "y")); },
         [](Vm& vm, const Value& self, Args args) {
             const Value p = args.empty() ? Value() : args[0];
             const double x = Num(vm, p, "x"), y = Num(vm, p, "y");
             SetNum(vm, self, "width", Num(vm, self, "width") + Num(vm, self, "x") - x);
             SetNum(vm, self, "height", Num(vm, self, "height") + Num(vm, self, "y") - y);
             SetNum(vm, self, "x", x);
             SetNum(vm, self, "y", y);
             return Value();
         });
    virt("bottomRight",
         [](Vm& vm, const Value& self, Args) {
             return NewPoint(vm, Num(vm, self, "x") + Num(vm, self, "width"), Num(vm, self, "y") + Num(vm, self, "height"));
         },
         [](Vm& vm, const Value& self, Args args) {
             const Value p = args.empty() ? Value() : args[0];
             SetNum(vm, self, "width", Num(vm, p, "x") - Num(vm, self, "x"));
             SetNum(vm, self, "height", Num(vm, p, "y") - Num(vm, self, "y"));
             return Value();
         });
    virt("size", [](Vm& vm, const Value& self, Args) { return NewPoint(vm, Num(vm, self, "width"), Num(vm, self, "height")); },
         [](Vm& vm, const Value& self, Args args) {
             const Value p = args.empty() ? Value() : args[0];
             SetNum(vm, self, "width", Num(vm, p, "x"));
             SetNum(vm, self, "height", Num(vm, p, "y"));
             return Value();
         });
    geom->Define(vm, "Rectangle", Value(ctor));
}

// ---- Matrix -------------------------------------------------------------------------------------

struct M {
    double A, B, C, D, Tx, Ty;
};
M ReadMatrix(Vm& vm, const Value& v) {
    return {Num(vm, v, "a"), Num(vm, v, "b"), Num(vm, v, "c"), Num(vm, v, "d"), Num(vm, v, "tx"), Num(vm, v, "ty")};
}
void WriteMatrix(Vm& vm, const Value& self, const M& m) {
    SetNum(vm, self, "a", m.A);
    SetNum(vm, self, "b", m.B);
    SetNum(vm, self, "c", m.C);
    SetNum(vm, self, "d", m.D);
    SetNum(vm, self, "tx", m.Tx);
    SetNum(vm, self, "ty", m.Ty);
}
// `m` followed by `n`.
M Concat(const M& m, const M& n) {
    return {m.A * n.A + m.B * n.C,          m.A * n.B + m.B * n.D,          m.C * n.A + m.D * n.C,
            m.C * n.B + m.D * n.D,          m.Tx * n.A + m.Ty * n.C + n.Tx, m.Tx * n.B + m.Ty * n.D + n.Ty};
}

void InstallMatrix(Vm& vm, Object* geom) {
    static const std::vector<const char*> kNames = {"a", "b", "c", "d", "tx", "ty"};
    Object* proto = vm.New<Object>(vm.Protos.Object);
    FunctionObject* ctor = vm.NewClass(
        [](Vm& vm, const Value& self, Args args) -> Value {
            InitMembers(vm, self, args, kNames, {1, 0, 0, 1, 0, 0});
            return Value();
        },
        proto);
    proto->DefineNative(vm, "toString", [](Vm& vm, const Value& self, Args) -> Value {
        std::string s = "(";
        for (size_t i = 0; i < kNames.size(); ++i) {
            if (i) s += ", ";
            s += std::string(kNames[i]) + "=" + Text(vm, self, kNames[i]);
        }
        return Value(s + ")");
    });
    proto->DefineNative(vm, "clone", [](Vm& vm, const Value& self, Args) -> Value {
        std::vector<Value> values;
        for (const char* n : kNames) values.push_back(vm.GetMember(self, n));
        return MakeThrough(vm, "Matrix", kNames, values);
    });
    proto->DefineNative(vm, "identity", [](Vm& vm, const Value& self, Args) -> Value {
        WriteMatrix(vm, self, {1, 0, 0, 1, 0, 0});
        return Value();
    });
    proto->DefineNative(vm, "concat", [](Vm& vm, const Value& self, Args args) -> Value {
        WriteMatrix(vm, self, Concat(ReadMatrix(vm, self), ReadMatrix(vm, args.empty() ? Value() : args[0])));
        return Value();
    });
    proto->DefineNative(vm, "invert", [](Vm& vm, const Value& self, Args) -> Value {
        const M m = ReadMatrix(vm, self);
        const double det = m.A * m.D - m.B * m.C;
        if (det == 0) {
            WriteMatrix(vm, self, {1, 0, 0, 1, 0, 0});
            return Value();
        }
        const double a = m.D / det, b = -m.B / det, c = -m.C / det, d = m.A / det;
        WriteMatrix(vm, self, {a, b, c, d, -(a * m.Tx + c * m.Ty), -(b * m.Tx + d * m.Ty)});
        return Value();
    });
    auto arg = [](Vm& vm, Args args, size_t i) { return i < args.size() ? vm.ToNumber(args[i]) : NAN; };
    proto->DefineNative(vm, "rotate", [arg](Vm& vm, const Value& self, Args args) -> Value {
        const double q = arg(vm, args, 0);
        const double cs = std::cos(q), sn = std::sin(q);
        WriteMatrix(vm, self, Concat(ReadMatrix(vm, self), {cs, sn, -sn, cs, 0, 0}));
        return Value();
    });
    proto->DefineNative(vm, "scale", [arg](Vm& vm, const Value& self, Args args) -> Value {
        WriteMatrix(vm, self, Concat(ReadMatrix(vm, self), {arg(vm, args, 0), 0, 0, arg(vm, args, 1), 0, 0}));
        return Value();
    });
    proto->DefineNative(vm, "translate", [arg](Vm& vm, const Value& self, Args args) -> Value {
        M m = ReadMatrix(vm, self);
        m.Tx += arg(vm, args, 0);
        m.Ty += arg(vm, args, 1);
        WriteMatrix(vm, self, m);
        return Value();
    });
    // The offsets default to 0; the rotation only in createGradientBox.
    proto->DefineNative(vm, "createBox", [arg](Vm& vm, const Value& self, Args args) -> Value {
        const double sx = arg(vm, args, 0), sy = arg(vm, args, 1), q = arg(vm, args, 2);
        const double tx = args.size() > 3 ? arg(vm, args, 3) : 0, ty = args.size() > 4 ? arg(vm, args, 4) : 0;
        const double cs = std::cos(q), sn = std::sin(q);
        WriteMatrix(vm, self, {cs * sx, sn * sy, -sn * sx, cs * sy, tx, ty});
        return Value();
    });
    proto->DefineNative(vm, "createGradientBox", [arg](Vm& vm, const Value& self, Args args) -> Value {
        const double w = arg(vm, args, 0), h = arg(vm, args, 1);
        const double q = args.size() > 2 ? arg(vm, args, 2) : 0;
        const double tx = args.size() > 3 ? arg(vm, args, 3) : 0, ty = args.size() > 4 ? arg(vm, args, 4) : 0;
        const double cs = std::cos(q), sn = std::sin(q);
        const double sx = w / 1638.4, sy = h / 1638.4;
        WriteMatrix(vm, self, {cs * sx, sn * sy, -sn * sx, cs * sy, tx + w / 2, ty + h / 2});
        return Value();
    });
    proto->DefineNative(vm, "transformPoint", [](Vm& vm, const Value& self, Args args) -> Value {
        const M m = ReadMatrix(vm, self);
        const Value p = args.empty() ? Value() : args[0];
        const double x = Num(vm, p, "x"), y = Num(vm, p, "y");
        return NewPoint(vm, m.A * x + m.C * y + m.Tx, m.B * x + m.D * y + m.Ty);
    });
    proto->DefineNative(vm, "deltaTransformPoint", [](Vm& vm, const Value& self, Args args) -> Value {
        const M m = ReadMatrix(vm, self);
        const Value p = args.empty() ? Value() : args[0];
        const double x = Num(vm, p, "x"), y = Num(vm, p, "y");
        return NewPoint(vm, m.A * x + m.C * y, m.B * x + m.D * y);
    });
    geom->Define(vm, "Matrix", Value(ctor));
}

// ---- ColorTransform -----------------------------------------------------------------------------

class ColorTransformObject : public Object {
public:
    using Object::Object;
    // redMultiplier, greenMultiplier, blueMultiplier, alphaMultiplier, then the offsets.
    double V[8] = {1, 1, 1, 1, 0, 0, 0, 0};
};

constexpr const char* kColorNames[8] = {"redMultiplier", "greenMultiplier", "blueMultiplier", "alphaMultiplier",
                                        "redOffset",     "greenOffset",     "blueOffset",     "alphaOffset"};

void InstallColorTransform(Vm& vm, Object* geom) {
    Object* proto = vm.New<Object>(vm.Protos.Object);
    FunctionObject* ctor = vm.NewClass([](Vm&, const Value&, Args) -> Value { return Value(); }, proto);
    ctor->NativeConstruct = [ctor](Vm& vm, Object* p, Args args) -> Object* {
        auto* o = vm.New<ColorTransformObject>(p);
        o->Define(vm, "__constructor__", Value(ctor), kDontEnum);
        if (vm.Version() < 7) o->Define(vm, "constructor", Value(ctor), kDontEnum);
        for (size_t i = 0; i < 8 && i < args.size(); ++i) o->V[i] = vm.ToNumber(args[i]);
        return o;
    };
    auto self = [](const Value& v) { return dynamic_cast<ColorTransformObject*>(v.AsObject()); };
    // Members and methods are all listed by for..in, newest first: made in this order.
    static constexpr int kOrder[8] = {3, 0, 1, 2, 7, 4, 5, 6};
    for (int i : kOrder) {
        proto->DefineVirtual(
            vm, kColorNames[i],
            vm.NewNative([self, i](Vm&, const Value& s, Args) -> Value {
                auto* o = self(s);
                return o ? Value(o->V[i]) : Value();
            }),
            vm.NewNative([self, i](Vm& vm, const Value& s, Args args) -> Value {
                if (auto* o = self(s)) o->V[i] = args.empty() ? NAN : vm.ToNumber(args[0]);
                return Value();
            }),
            0);
    }
    proto->DefineVirtual(
        vm, "rgb",
        vm.NewNative([self](Vm&, const Value& s, Args) -> Value {
            auto* o = self(s);
            if (!o) return Value();
            auto part = [](double v) -> uint32_t {
                if (!(v > 0)) return 0;
                return v >= 255 ? 255u : static_cast<uint32_t>(v);
            };
            return Value((part(o->V[4]) << 16) | (part(o->V[5]) << 8) | part(o->V[6]));
        }),
        vm.NewNative([self](Vm& vm, const Value& s, Args args) -> Value {
            auto* o = self(s);
            if (!o) return Value();
            const uint32_t rgb = args.empty() ? 0 : vm.ToUint32(args[0]);
            o->V[0] = o->V[1] = o->V[2] = 0;
            o->V[4] = (rgb >> 16) & 0xFF;
            o->V[5] = (rgb >> 8) & 0xFF;
            o->V[6] = rgb & 0xFF;
            return Value();
        }),
        0);
    proto->DefineNative(vm, "concat", [self](Vm&, const Value& s, Args args) -> Value {
        auto* o = self(s);
        auto* n = args.empty() ? nullptr : self(args[0]);
        if (!o || !n) return Value();
        for (int i = 0; i < 4; ++i) {
            o->V[4 + i] += o->V[i] * n->V[4 + i];
            o->V[i] *= n->V[i];
        }
        return Value();
    }, 0);
    proto->DefineNative(vm, "toString", [self](Vm&, const Value& s, Args) -> Value {
        auto* o = self(s);
        if (!o) return Value();
        std::string t = "(";
        for (int i = 0; i < 8; ++i) {
            if (i) t += ", ";
            t += std::string(kColorNames[i]) + "=" + NumberToString(o->V[i]);
        }
        return Value(t + ")");
    }, 0);
    geom->Define(vm, "ColorTransform", Value(ctor));
}

// ---- Transform ----------------------------------------------------------------------------------

// A view of one clip's placement: every read asks the clip, every write changes it.
class TransformObject : public Object {
public:
    using Object::Object;
    ClipObject* Clip = nullptr;  // null: made without a clip; its members read undefined
    void Trace(Tracer& t) override {
        Object::Trace(t);
        if (Clip) t.Mark(Clip);
    }
};

Value MatrixValue(Vm& vm, const double m[6]) {
    return MakeThrough(vm, "Matrix", {"a", "b", "c", "d", "tx", "ty"},
                       {Value(m[0]), Value(m[1]), Value(m[2]), Value(m[3]), Value(m[4]), Value(m[5])});
}

Value ColorsValue(Vm& vm, const double c[8]) {
    std::vector<Value> values(c, c + 8);
    if (Object* cls = GeomClass(vm, "ColorTransform")) {
        Value made = vm.Construct(Value(cls), values);
        if (made.IsObject()) return made;
    }
    return Value();
}

void InstallTransform(Vm& vm, Object* geom) {
    Object* proto = vm.New<Object>(vm.Protos.Object);
    FunctionObject* ctor = vm.NewClass([](Vm&, const Value&, Args) -> Value { return Value(); }, proto);
    ctor->NativeConstruct = [ctor](Vm& vm, Object* p, Args args) -> Object* {
        auto* o = vm.New<TransformObject>(p);
        o->Define(vm, "__constructor__", Value(ctor), kDontEnum);
        if (vm.Version() < 7) o->Define(vm, "constructor", Value(ctor), kDontEnum);
        if (!args.empty())
            if (Object* c = args[0].AsObject(); c && c->IsClip()) o->Clip = static_cast<ClipObject*>(c);
        return o;
    };
    auto clipOf = [](const Value& v) -> ClipObject* {
        auto* t = dynamic_cast<TransformObject*>(v.AsObject());
        return t && t->Clip && !t->Clip->Removed() ? t->Clip : nullptr;
    };
    auto virt = [&](const char* name, NativeFunction get, NativeFunction set) {
        proto->DefineVirtual(vm, name, vm.NewNative(std::move(get)), set ? vm.NewNative(std::move(set)) : nullptr, 0);
    };
    for (bool concatenated : {false, true}) {
        virt(concatenated ? "concatenatedMatrix" : "matrix",
             [clipOf, concatenated](Vm& vm, const Value& self, Args) -> Value {
                 ClipObject* c = clipOf(self);
                 double m[6];
                 return c && c->PlacementMatrix(m, concatenated) ? MatrixValue(vm, m) : Value();
             },
             concatenated ? NativeFunction() : [clipOf](Vm& vm, const Value& self, Args args) -> Value {
                 ClipObject* c = clipOf(self);
                 if (!c || args.empty() || !args[0].IsObject()) return Value();
                 const Value v = args[0];
                 const double m[6] = {Num(vm, v, "a"), Num(vm, v, "b"), Num(vm, v, "c"),
                                      Num(vm, v, "d"), Num(vm, v, "tx"), Num(vm, v, "ty")};
                 c->SetPlacementMatrix(m);
                 return Value();
             });
        virt(concatenated ? "concatenatedColorTransform" : "colorTransform",
             [clipOf, concatenated](Vm& vm, const Value& self, Args) -> Value {
                 ClipObject* c = clipOf(self);
                 double ct[8];
                 return c && c->PlacementColors(ct, concatenated) ? ColorsValue(vm, ct) : Value();
             },
             concatenated ? NativeFunction() : [clipOf](Vm&, const Value& self, Args args) -> Value {
                 ClipObject* c = clipOf(self);
                 double ct[8];
                 if (c && !args.empty() && ReadColorTransform(args[0], ct)) c->SetPlacementColors(ct);
                 return Value();
             });
    }
    virt("pixelBounds",
         [clipOf](Vm& vm, const Value& self, Args) -> Value {
             ClipObject* c = clipOf(self);
             double box[4];
             return c && c->StageBox(box) ? NewRectangle(vm, box[0], box[1], box[2], box[3]) : Value();
         },
         nullptr);
    geom->Define(vm, "Transform", Value(ctor));
}

}  // namespace

Value NewTransform(Vm& vm, ClipObject* clip) {
    Object* cls = GeomClass(vm, "Transform");
    if (!cls) return Value();
    const std::vector<Value> args = {Value(static_cast<Object*>(clip))};
    return vm.Construct(Value(cls), args);
}

void ApplyTransform(const Value& transform, ClipObject* to) {
    auto* t = dynamic_cast<TransformObject*>(transform.AsObject());
    if (!t || !t->Clip || t->Clip->Removed() || !to) return;
    double m[6], c[8];
    if (t->Clip->PlacementMatrix(m, false)) to->SetPlacementMatrix(m);
    if (t->Clip->PlacementColors(c, false)) to->SetPlacementColors(c);
}

Value NewPoint(Vm& vm, double x, double y) { return MakeThrough(vm, "Point", {"x", "y"}, {Value(x), Value(y)}); }

Value NewRectangle(Vm& vm, double x, double y, double width, double height) {
    return MakeThrough(vm, "Rectangle", {"x", "y", "width", "height"},
                       {Value(x), Value(y), Value(width), Value(height)});
}

bool ReadColorTransform(const Value& v, double out[8]) {
    auto* ct = dynamic_cast<ColorTransformObject*>(v.AsObject());
    if (!ct) return false;
    std::copy(ct->V, ct->V + 8, out);
    return true;
}

RectangleParts ReadRectangle(Vm& vm, const Value& v) {
    return {Num(vm, v, "x"), Num(vm, v, "y"), Num(vm, v, "width"), Num(vm, v, "height")};
}

// ---- Color --------------------------------------------------------------------------------------

void InstallColor(Vm& vm) {
    Object* proto = vm.New<Object>(vm.Protos.Object);
    FunctionObject* ctor = vm.NewClass(
        [](Vm& vm, const Value& self, Args args) -> Value {
            if (Object* o = self.AsObject()) o->Define(vm, "target", args.empty() ? Value() : args[0], kDontEnum);
            return Value();
        },
        proto);
    // The clip the Color stands for: its target, a clip or a path from the first level.
    auto clipOf = [](Vm& vm, const Value& self) -> ClipObject* {
        const Value target = vm.GetMember(self, "target");
        Object* o = target.AsObject();
        ClipObject* c = nullptr;
        if (o && o->IsClip())
            c = static_cast<ClipObject*>(o);
        else if (!target.IsNullish() && !o)
            c = ResolveClipPath(vm, vm.GetHost().Level(0), vm.ToString(target).Text());
        return c && !c->Removed() ? c : nullptr;
    };
    auto method = [&](const char* name, std::function<Value(Vm&, ClipObject*, Args)> f) {
        proto->DefineNative(vm, name, [clipOf, f](Vm& vm, const Value& self, Args args) -> Value {
            ClipObject* c = clipOf(vm, self);
            return c ? f(vm, c, args) : Value();
        });
    };
    // setRGB: the colour's offsets, multipliers of 0; alpha as it was.
    method("setRGB", [](Vm& vm, ClipObject* c, Args args) -> Value {
        double ct[8];
        if (args.empty() || !c->PlacementColors(ct, false)) return Value();
        const uint32_t rgb = vm.ToUint32(args[0]);
        ct[0] = ct[1] = ct[2] = 0;
        ct[4] = (rgb >> 16) & 0xFF;
        ct[5] = (rgb >> 8) & 0xFF;
        ct[6] = rgb & 0xFF;
        c->SetPlacementColors(ct);
        return Value();
    });
    method("getRGB", [](Vm&, ClipObject* c, Args) -> Value {
        double ct[8];
        if (!c->PlacementColors(ct, false)) return Value();
        auto part = [](double v) { return static_cast<uint32_t>(static_cast<int32_t>(v)) & 0xFF; };
        return Value(static_cast<double>((part(ct[4]) << 16) | (part(ct[5]) << 8) | part(ct[6])));
    });
    // The transform as ra/ga/ba/aa (multipliers in percent) and rb/gb/bb/ab (offsets).
    static constexpr const char* kMul[4] = {"ra", "ga", "ba", "aa"};
    static constexpr const char* kAdd[4] = {"rb", "gb", "bb", "ab"};
    method("getTransform", [](Vm& vm, ClipObject* c, Args) -> Value {
        double ct[8];
        if (!c->PlacementColors(ct, false)) return Value();
        Object* out = vm.NewObject();
        for (int i = 0; i < 4; ++i) {
            out->Set(vm, kMul[i], Value(ct[i] * 100.0));
            out->Set(vm, kAdd[i], Value(ct[4 + i]));
        }
        return Value(out);
    });
    // setTransform: the members given change; the others stay.
    method("setTransform", [](Vm& vm, ClipObject* c, Args args) -> Value {
        double ct[8];
        Object* from = args.empty() ? nullptr : args[0].AsObject();
        if (!from || !c->PlacementColors(ct, false)) return Value();
        for (int i = 0; i < 4; ++i) {
            Value v;
            if (from->TryGetFor(vm, kMul[i], Value(from), v)) ct[i] = vm.ToNumber(v) / 100.0;
            if (from->TryGetFor(vm, kAdd[i], Value(from), v)) ct[4 + i] = vm.ToNumber(v);
        }
        c->SetPlacementColors(ct);
        return Value();
    });
    vm.Global->Define(vm, "Color", Value(ctor), kDontEnum);
}

void InstallBitmapData(Vm& vm, Object* display);  // CoreBitmapData.cpp
void InstallFilters(Vm& vm, Object* flash);        // CoreFilters.cpp

void InstallGeom(Vm& vm) {
    Object* flash = vm.NewObject();
    Object* geom = vm.NewObject();
    Object* display = vm.NewObject();
    flash->Define(vm, "geom", Value(geom), 0);
    flash->Define(vm, "display", Value(display), 0);
    InstallPoint(vm, geom);
    InstallRectangle(vm, geom);
    InstallMatrix(vm, geom);
    InstallColorTransform(vm, geom);
    InstallTransform(vm, geom);
    InstallBitmapData(vm, display);
    InstallFilters(vm, flash);
    vm.Global->Define(vm, "flash", Value(flash), kDontEnum | kOnlyVersion8Up);
}

}  // namespace kv::script
