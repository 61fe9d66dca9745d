// flash.filters: BitmapFilter and its nine kinds. A filter object keeps its parameters
// natively; its members are properties of the class's prototype that clamp and round what
// scripts store, as the player does. A subclass constructor calling super() on its own
// object gets the parameters as plain members of that object.
#include "movies/script/CoreFilters.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "movies/script/Geom.h"

namespace kv::script {

namespace {

class FilterObject : public Object {
public:
    using Object::Object;
    FilterParams P;
    void Trace(Tracer& t) override {
        Object::Trace(t);
        t.Mark(P.MapBitmap);
    }
};

FilterObject* AsFilter(const Value& v) { return dynamic_cast<FilterObject*>(v.AsObject()); }

struct Prop {
    const char* Name;
    std::function<Value(Vm&, const FilterParams&)> Get;
    std::function<void(Vm&, FilterParams&, const Value&)> Set;
};

// A number held between lo and hi; NaN stores lo.
double Clamped(double v, double lo, double hi) { return std::isnan(v) ? lo : std::clamp(v, lo, hi); }

Prop Number(const char* name, double FilterParams::*field, double lo, double hi) {
    return {name, [field](Vm&, const FilterParams& p) { return Value(p.*field); },
            [field, lo, hi](Vm& vm, FilterParams& p, const Value& v) { p.*field = Clamped(vm.ToNumber(v), lo, hi); }};
}

Prop Free(const char* name, double FilterParams::*field) {
    return {name, [field](Vm&, const FilterParams& p) { return Value(p.*field); },
            [field](Vm& vm, FilterParams& p, const Value& v) { p.*field = vm.ToNumber(v); }};
}

Prop Integer(const char* name, int FilterParams::*field, int lo, int hi) {
    return {name, [field](Vm&, const FilterParams& p) { return Value(p.*field); },
            [field, lo, hi](Vm& vm, FilterParams& p, const Value& v) {
                p.*field = static_cast<int>(Clamped(std::trunc(vm.ToNumber(v)), lo, hi));
            }};
}

Prop Colour(const char* name, uint32_t FilterParams::*field) {
    return {name, [field](Vm&, const FilterParams& p) { return Value(p.*field); },
            [field](Vm& vm, FilterParams& p, const Value& v) { p.*field = vm.ToUint32(v) & 0xFFFFFF; }};
}

Prop Flag(const char* name, bool FilterParams::*field) {
    return {name, [field](Vm&, const FilterParams& p) { return Value(p.*field); },
            [field](Vm& vm, FilterParams& p, const Value& v) { p.*field = vm.ToBoolean(v); }};
}

// Angles wrap into one turn either way.
Prop Angle() {
    return {"angle", [](Vm&, const FilterParams& p) { return Value(p.Angle); },
            [](Vm& vm, FilterParams& p, const Value& v) {
                const double a = vm.ToNumber(v);
                p.Angle = std::isfinite(a) ? std::fmod(a, 360.0) : 0;
            }};
}

Prop Choice(const char* name, std::string FilterParams::*field, std::vector<std::string> allowed) {
    return {name, [field](Vm&, const FilterParams& p) { return Value(p.*field); },
            [field, allowed](Vm& vm, FilterParams& p, const Value& v) {
                const std::string s = vm.ToString(v).Text();
                if (std::find(allowed.begin(), allowed.end(), s) != allowed.end()) p.*field = s;
            }};
}

constexpr size_t kMostGradientColours = 16;
constexpr size_t kMostMatrixCells = 15 * 15;

// The elements of a script array, at most `most` of them; nothing for other values.
std::vector<Value> Elements(const Value& v, size_t most) {
    auto* a = dynamic_cast<ArrayObject*>(v.AsObject());
    if (!a) return {};
    const size_t n = std::min(a->Elements.size(), most);
    return std::vector<Value>(a->Elements.begin(), a->Elements.begin() + static_cast<std::ptrdiff_t>(n));
}

template <typename T>
Value ToArray(Vm& vm, const std::vector<T>& items) {
    std::vector<Value> v;
    v.reserve(items.size());
    for (const T& i : items) v.emplace_back(static_cast<double>(i));
    return Value(vm.NewArray(std::move(v)));
}

Prop GradientColours() {
    return {"colors", [](Vm& vm, const FilterParams& p) { return ToArray(vm, p.Colors); },
            [](Vm& vm, FilterParams& p, const Value& v) {
                p.Colors.clear();
                for (const Value& e : Elements(v, kMostGradientColours)) p.Colors.push_back(vm.ToUint32(e) & 0xFFFFFF);
            }};
}

Prop GradientNumbers(const char* name, std::vector<double> FilterParams::*field, double hi) {
    return {name, [field](Vm& vm, const FilterParams& p) { return ToArray(vm, p.*field); },
            [field, hi](Vm& vm, FilterParams& p, const Value& v) {
                (p.*field).clear();
                for (const Value& e : Elements(v, kMostGradientColours))
                    (p.*field).push_back(Clamped(vm.ToNumber(e), 0, hi));
            }};
}

Prop ColourMatrix() {
    return {"matrix", [](Vm& vm, const FilterParams& p) { return ToArray(vm, p.Matrix); },
            [](Vm& vm, FilterParams& p, const Value& v) {
                if (!dynamic_cast<ArrayObject*>(v.AsObject())) return;
                const std::vector<Value> e = Elements(v, 20);
                p.Matrix.assign(20, 0.0);
                for (size_t i = 0; i < e.size(); ++i) p.Matrix[i] = vm.ToNumber(e[i]);
            }};
}

Prop ConvolutionMatrix() {
    return {"matrix",
            [](Vm& vm, const FilterParams& p) {
                std::vector<double> cells(static_cast<size_t>(p.MatrixX) * p.MatrixY, 0.0);
                for (size_t i = 0; i < cells.size() && i < p.Matrix.size(); ++i) cells[i] = p.Matrix[i];
                return ToArray(vm, cells);
            },
            [](Vm& vm, FilterParams& p, const Value& v) {
                if (!dynamic_cast<ArrayObject*>(v.AsObject())) return;
                p.Matrix.clear();
                for (const Value& e : Elements(v, kMostMatrixCells)) p.Matrix.push_back(vm.ToNumber(e));
            }};
}

Prop MapBitmap() {
    return {"mapBitmap", [](Vm&, const FilterParams& p) { return p.MapBitmap; },
            [](Vm&, FilterParams& p, const Value& v) { p.MapBitmap = v.IsObject() ? v : Value(); }};
}

Prop MapPoint() {
    return {"mapPoint", [](Vm& vm, const FilterParams& p) { return NewPoint(vm, p.MapX, p.MapY); },
            [](Vm& vm, FilterParams& p, const Value& v) {
                if (!v.IsObject()) {
                    p.MapX = p.MapY = 0;
                    return;
                }
                const double x = vm.ToNumber(vm.GetMember(v, "x")), y = vm.ToNumber(vm.GetMember(v, "y"));
                p.MapX = std::isfinite(x) ? x : 0;
                p.MapY = std::isfinite(y) ? y : 0;
            }};
}

struct Kind {
    const char* Name;
    FilterParams Defaults;
    std::vector<Prop> Props;  // in the constructor's argument order
};

FilterParams With(FilterParams::Kind k, std::function<void(FilterParams&)> f = nullptr) {
    FilterParams p;
    p.Type = k;
    if (f) f(p);
    return p;
}

std::vector<Kind> Kinds() {
    using P = FilterParams;
    const Prop distance = Free("distance", &P::Distance), angle = Angle();
    const Prop blurX = Number("blurX", &P::BlurX, 0, 255), blurY = Number("blurY", &P::BlurY, 0, 255);
    const Prop strength = Number("strength", &P::Strength, 0, 255), quality = Integer("quality", &P::Quality, 0, 15);
    const Prop color = Colour("color", &P::Color), alpha = Number("alpha", &P::Alpha, 0, 1);
    const Prop inner = Flag("inner", &P::Inner), knockout = Flag("knockout", &P::Knockout);
    const Prop type = Choice("type", &P::BevelType, {"inner", "outer", "full"});
    std::vector<Kind> kinds;
    kinds.push_back({"DropShadowFilter", With(P::DropShadow),
                     {distance, angle, color, alpha, blurX, blurY, strength, quality, inner, knockout,
                      Flag("hideObject", &P::HideObject)}});
    kinds.push_back({"BlurFilter", With(P::Blur), {blurX, blurY, quality}});
    kinds.push_back({"GlowFilter", With(P::Glow, [](P& p) {
                         p.Color = 0xFF0000;
                         p.BlurX = p.BlurY = 6;
                         p.Strength = 2;
                     }),
                     {color, alpha, blurX, blurY, strength, quality, inner, knockout}});
    kinds.push_back({"BevelFilter", With(P::Bevel),
                     {distance, angle, Colour("highlightColor", &P::HighlightColor),
                      Number("highlightAlpha", &P::HighlightAlpha, 0, 1), Colour("shadowColor", &P::ShadowColor),
                      Number("shadowAlpha", &P::ShadowAlpha, 0, 1), blurX, blurY, strength, quality, type, knockout}});
    const std::vector<Prop> gradient = {distance,
                                        angle,
                                        GradientColours(),
                                        GradientNumbers("alphas", &P::Alphas, 1),
                                        GradientNumbers("ratios", &P::Ratios, 255),
                                        blurX,
                                        blurY,
                                        strength,
                                        quality,
                                        type,
                                        knockout};
    kinds.push_back({"GradientGlowFilter", With(P::GradientGlow), gradient});
    kinds.push_back({"GradientBevelFilter", With(P::GradientBevel), gradient});
    kinds.push_back({"ColorMatrixFilter", With(P::ColorMatrix, [](P& p) {
                         p.Matrix = {1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0};
                     }),
                     {ColourMatrix()}});
    kinds.push_back({"ConvolutionFilter", With(P::Convolution, [](P& p) { p.Alpha = 0; }),
                     {Integer("matrixX", &P::MatrixX, 0, 15), Integer("matrixY", &P::MatrixY, 0, 15),
                      ConvolutionMatrix(), Free("divisor", &P::Divisor), Free("bias", &P::Bias),
                      Flag("preserveAlpha", &P::PreserveAlpha), Flag("clamp", &P::Clamp), color, alpha}});
    kinds.push_back({"DisplacementMapFilter", With(P::DisplacementMap, [](P& p) { p.Alpha = 0; }),
                     {MapBitmap(), MapPoint(), Integer("componentX", &P::ComponentX, 0, 8),
                      Integer("componentY", &P::ComponentY, 0, 8), Number("scaleX", &P::ScaleX, -65535, 65535),
                      Number("scaleY", &P::ScaleY, -65535, 65535),
                      Choice("mode", &P::Mode, {"wrap", "clamp", "ignore", "color"}), color, alpha}});
    return kinds;
}

void ApplyArgs(Vm& vm, FilterParams& p, const std::vector<Prop>& props, Args args) {
    for (size_t i = 0; i < props.size() && i < args.size(); ++i)
        if (!args[i].IsUndefined()) props[i].Set(vm, p, args[i]);
}

Object* FiltersPackage(Vm& vm) {
    Value flash = vm.Global->Get(vm, "flash");
    if (!flash.IsObject()) return nullptr;
    return vm.GetMember(flash, "filters").AsObject();
}

const char* ClassName(FilterParams::Kind k) {
    static constexpr const char* kNames[] = {"DropShadowFilter",   "BlurFilter",        "GlowFilter",
                                             "BevelFilter",        "GradientGlowFilter", "ConvolutionFilter",
                                             "ColorMatrixFilter",  "GradientBevelFilter", "DisplacementMapFilter"};
    return kNames[static_cast<int>(k)];
}

}  // namespace

void InstallFilters(Vm& vm, Object* flash) {
    Object* filters = vm.NewObject();
    flash->Define(vm, "filters", Value(filters), 0);

    Object* baseProto = vm.New<Object>(vm.Protos.Object);
    FunctionObject* base = vm.NewClass([](Vm&, const Value&, Args) -> Value { return Value(); }, baseProto);
    baseProto->DefineNative(vm, "clone", [](Vm& vm, const Value& self, Args) -> Value {
        FilterObject* f = AsFilter(self);
        if (!f) return Value();
        auto* copy = vm.New<FilterObject>(f->Proto());
        copy->P = f->P;
        const Value ctor = f->Get(vm, "__constructor__");
        if (ctor.IsObject()) {
            copy->Define(vm, "__constructor__", ctor, kDontEnum);
            if (vm.Version() < 7) copy->Define(vm, "constructor", ctor, kDontEnum);
        }
        return Value(copy);
    });
    filters->Define(vm, "BitmapFilter", Value(base), 0);

    auto kinds = std::make_shared<std::vector<Kind>>(Kinds());
    for (size_t k = 0; k < kinds->size(); ++k) {
        const Kind& kind = (*kinds)[k];
        Object* proto = vm.New<Object>(baseProto);
        FunctionObject* ctor = vm.NewClass(
            [kinds, k](Vm& vm, const Value& self, Args args) -> Value {
                // Called on an object of its own (a subclass's super()).
                const Kind& kind = (*kinds)[k];
                if (FilterObject* f = AsFilter(self)) {
                    ApplyArgs(vm, f->P, kind.Props, args);
                    return Value();
                }
                Object* o = self.AsObject();
                if (!o) return Value();
                FilterParams p = kind.Defaults;
                ApplyArgs(vm, p, kind.Props, args);
                for (const Prop& prop : kind.Props) o->Set(vm, prop.Name, prop.Get(vm, p));
                return Value();
            },
            proto);
        ctor->NativeConstruct = [kinds, k, ctor](Vm& vm, Object* p, Args args) -> Object* {
            const Kind& kind = (*kinds)[k];
            auto* o = vm.New<FilterObject>(p);
            o->Define(vm, "__constructor__", Value(ctor), kDontEnum);
            if (vm.Version() < 7) o->Define(vm, "constructor", Value(ctor), kDontEnum);
            o->P = kind.Defaults;
            ApplyArgs(vm, o->P, kind.Props, args);
            return o;
        };
        for (size_t i = 0; i < kind.Props.size(); ++i) {
            proto->DefineVirtual(vm, kind.Props[i].Name,
                                 vm.NewNative([kinds, k, i](Vm& vm, const Value& s, Args) -> Value {
                                     FilterObject* f = AsFilter(s);
                                     return f ? (*kinds)[k].Props[i].Get(vm, f->P) : Value();
                                 }),
                                 vm.NewNative([kinds, k, i](Vm& vm, const Value& s, Args args) -> Value {
                                     if (FilterObject* f = AsFilter(s))
                                         (*kinds)[k].Props[i].Set(vm, f->P, args.empty() ? Value() : args[0]);
                                     return Value();
                                 }),
                                 0);
        }
        filters->Define(vm, kind.Name, Value(ctor), 0);
    }
}

std::vector<FilterParams> FilterParamsFromScript(Vm&, const Value& array) {
    std::vector<FilterParams> out;
    auto* a = dynamic_cast<ArrayObject*>(array.AsObject());
    if (!a) return out;
    for (const Value& e : a->Elements)
        if (FilterObject* f = AsFilter(e)) out.push_back(f->P);
    return out;
}

Value FilterParamsToScript(Vm& vm, const std::vector<FilterParams>& filters) {
    std::vector<Value> items;
    items.reserve(filters.size());
    Object* package = FiltersPackage(vm);
    for (const FilterParams& p : filters) {
        Value made;
        if (package) made = vm.Construct(vm.GetMember(Value(package), ClassName(p.Type)), {});
        FilterObject* f = AsFilter(made);
        if (!f) {
            f = vm.New<FilterObject>(vm.Protos.Object);
            made = Value(f);
        }
        f->P = p;
        items.push_back(made);
    }
    return Value(vm.NewArray(std::move(items)));
}

}  // namespace kv::script
