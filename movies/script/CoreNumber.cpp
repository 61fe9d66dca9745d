// Number, Boolean and Math.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>

#include "movies/script/Vm.h"

namespace kv::script {

namespace {

constexpr uint16_t kConstant = kDontEnum | kDontDelete | kReadOnly;

// A number or boolean method's own value: the primitive itself or a boxed one's; null
// when `self` is neither.
const Value* OwnPrimitive(const Value& self, Value::Type type) {
    if (self.GetType() == type) return &self;
    if (Object* o = self.AsObject()) {
        if (const Value* p = o->PrimitiveValue(); p && p->GetType() == type) return p;
    }
    return nullptr;
}

// A missing argument is NaN in every version (an undefined one is 0 before version 7).
double Arg(Vm& vm, Args args, size_t i) {
    return i < args.size() ? vm.ToNumber(args[i]) : std::numeric_limits<double>::quiet_NaN();
}

// The Math functions read their first two arguments as numbers, whether they use the
// second or not (a valueOf runs for each), and no further ones.
struct TwoNumbers {
    double A, B;
};
TwoNumbers ReadTwo(Vm& vm, Args args) {
    const double a = Arg(vm, args, 0);
    return {a, Arg(vm, args, 1)};
}

// Math.random's generator: xorshift64*, one per machine, seeded from the host's clock.
struct Random {
    uint64_t State;
    explicit Random(double seedMs) {
        uint64_t bits = 0;
        std::memcpy(&bits, &seedMs, sizeof bits);
        // splitmix64 of the clock, so that close seeds give unrelated sequences
        uint64_t z = bits + 0x9E3779B97F4A7C15ull;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        State = (z ^ (z >> 31)) | 1;  // never 0
    }
    double Next() {  // [0, 1)
        State ^= State >> 12;
        State ^= State << 25;
        State ^= State >> 27;
        const uint64_t r = State * 0x2545F4914F6CDD1Dull;
        return static_cast<double>(r >> 11) * 0x1.0p-53;
    }
};

void InstallNumber(Vm& vm) {
    Object* proto = vm.New<Object>(vm.Protos.Object);
    vm.Protos.Number = proto;
    FunctionObject* ctor = vm.NewClass(
        [](Vm& vm, const Value&, Args args) -> Value { return Value(args.empty() ? 0.0 : vm.ToNumber(args[0])); },
        proto);
    ctor->NativeConstruct = [](Vm& vm, Object* p, Args args) -> Object* {
        return vm.New<BoxedObject>(p, Value(args.empty() ? 0.0 : vm.ToNumber(args[0])));
    };
    vm.Global->Define(vm, "Number", Value(ctor));

    ctor->Define(vm, "MAX_VALUE", Value(std::numeric_limits<double>::max()), kConstant);
    ctor->Define(vm, "MIN_VALUE", Value(std::numeric_limits<double>::denorm_min()), kConstant);
    ctor->Define(vm, "NaN", Value(std::numeric_limits<double>::quiet_NaN()), kConstant);
    ctor->Define(vm, "NEGATIVE_INFINITY", Value(-std::numeric_limits<double>::infinity()), kConstant);
    ctor->Define(vm, "POSITIVE_INFINITY", Value(std::numeric_limits<double>::infinity()), kConstant);

    // toString([radix]): radices 2..36 other than 10 print the integer part (see
    // NumberToRadix); any other radix prints as decimal. Undefined for a non-number.
    proto->DefineNative(vm, "toString", [](Vm& vm, const Value& self, Args args) -> Value {
        const Value* n = OwnPrimitive(self, Value::Type::Number);
        if (!n) return Value();
        const int radix = args.empty() || args[0].IsUndefined() ? 10 : vm.ToInt32(args[0]);
        return Value(NumberToRadix(n->AsNumber(), radix));
    });
    proto->DefineNative(vm, "valueOf", [](Vm&, const Value& self, Args) -> Value {
        const Value* n = OwnPrimitive(self, Value::Type::Number);
        return n ? *n : Value();
    });
}

void InstallBoolean(Vm& vm) {
    Object* proto = vm.New<Object>(vm.Protos.Object);
    vm.Protos.Boolean = proto;
    // Boolean() with no argument is undefined, as the player gives it.
    FunctionObject* ctor = vm.NewClass(
        [](Vm& vm, const Value&, Args args) -> Value { return args.empty() ? Value() : Value(vm.ToBoolean(args[0])); },
        proto);
    ctor->NativeConstruct = [](Vm& vm, Object* p, Args args) -> Object* {
        return vm.New<BoxedObject>(p, Value(!args.empty() && vm.ToBoolean(args[0])));
    };
    vm.Global->Define(vm, "Boolean", Value(ctor));

    proto->DefineNative(vm, "toString", [](Vm&, const Value& self, Args) -> Value {
        const Value* b = OwnPrimitive(self, Value::Type::Boolean);
        if (!b) return Value();
        return Value(b->AsBoolean() ? "true" : "false");
    });
    proto->DefineNative(vm, "valueOf", [](Vm&, const Value& self, Args) -> Value {
        const Value* b = OwnPrimitive(self, Value::Type::Boolean);
        return b ? *b : Value();
    });
}

void InstallMath(Vm& vm) {
    Object* math = vm.NewObject();
    vm.Global->Define(vm, "Math", Value(math));

    const struct {
        const char* Name;
        double Value;
    } constants[] = {
        {"E", 2.718281828459045},       {"LN10", 2.302585092994046},   {"LN2", 0.6931471805599453},
        {"LOG10E", 0.4342944819032518}, {"LOG2E", 1.4426950408889634}, {"PI", 3.141592653589793},
        {"SQRT1_2", 0.7071067811865476}, {"SQRT2", 1.4142135623730951},
    };
    for (const auto& c : constants) math->Define(vm, c.Name, Value(c.Value), kConstant);

    const struct {
        const char* Name;
        double (*F)(double);
    } unary[] = {
        {"abs", [](double x) { return std::fabs(x); }},
        {"acos", [](double x) { return std::acos(x); }},
        {"asin", [](double x) { return std::asin(x); }},
        {"atan", [](double x) { return std::atan(x); }},
        {"ceil", [](double x) { return std::ceil(x); }},
        {"cos", [](double x) { return std::cos(x); }},
        {"exp", [](double x) { return std::exp(x); }},
        {"floor", [](double x) { return std::floor(x); }},
        {"log", [](double x) { return std::log(x); }},
        // Halves round up, toward +Infinity: -12.5 gives -12.
        {"round", [](double x) { return std::floor(x + 0.5); }},
        {"sin", [](double x) { return std::sin(x); }},
        {"sqrt", [](double x) { return std::sqrt(x); }},
        {"tan", [](double x) { return std::tan(x); }},
    };
    for (const auto& u : unary) {
        auto f = u.F;
        math->DefineNative(vm, u.Name, [f](Vm& vm, const Value&, Args args) -> Value { return Value(f(ReadTwo(vm, args).A)); });
    }

    // pow is the C library's: pow(1, NaN) is 1.
    math->DefineNative(vm, "atan2", [](Vm& vm, const Value&, Args args) -> Value {
        const TwoNumbers n = ReadTwo(vm, args);
        return Value(std::atan2(n.A, n.B));
    });
    math->DefineNative(vm, "pow", [](Vm& vm, const Value&, Args args) -> Value {
        const TwoNumbers n = ReadTwo(vm, args);
        return Value(std::pow(n.A, n.B));
    });
    // min and max: no arguments give +/-Infinity; otherwise the first two are compared
    // (one argument against a missing one, NaN), and NaN in either gives NaN.
    math->DefineNative(vm, "min", [](Vm& vm, const Value&, Args args) -> Value {
        if (args.empty()) return Value(std::numeric_limits<double>::infinity());
        const auto [a, b] = ReadTwo(vm, args);
        if (std::isnan(a) || std::isnan(b)) return Value(std::numeric_limits<double>::quiet_NaN());
        if (a == b) return Value(std::signbit(a) ? a : b);  // min(0, -0) is -0
        return Value(a < b ? a : b);
    });
    math->DefineNative(vm, "max", [](Vm& vm, const Value&, Args args) -> Value {
        if (args.empty()) return Value(-std::numeric_limits<double>::infinity());
        const auto [a, b] = ReadTwo(vm, args);
        if (std::isnan(a) || std::isnan(b)) return Value(std::numeric_limits<double>::quiet_NaN());
        if (a == b) return Value(std::signbit(a) ? b : a);
        return Value(a > b ? a : b);
    });

    auto random = std::make_shared<Random>(vm.GetHost().Now());
    math->DefineNative(vm, "random", [random](Vm& vm, const Value&, Args args) -> Value {
        for (size_t i = 0; i < args.size() && i < 2; ++i) vm.ToNumber(args[i]);
        return Value(random->Next());
    });
}

}  // namespace

void InstallNumberBooleanMath(Vm& vm) {
    InstallNumber(vm);
    InstallBoolean(vm);
    InstallMath(vm);
}

}  // namespace kv::script
