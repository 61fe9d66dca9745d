// The global functions escape, unescape, parseInt, parseFloat, isNaN and isFinite, and the
// global values NaN and Infinity.
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "movies/script/CoreText.h"
#include "movies/script/Vm.h"

namespace kv::script {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();


bool IsAlnum(unsigned char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The bytes escape encodes: the UTF-8 text from version 6; before it, the movie's 8-bit
// text, so characters up to U+00FF are one byte each (others keep their UTF-8 bytes).
// Both stop at a NUL.
std::string EscapeBytes(std::string_view text, int version) {
    text = text.substr(0, text.find('\0'));
    if (version >= 6 || IsAscii(text)) return std::string(text);
    std::string bytes;
    const std::u16string units = ToUtf16(text);
    for (size_t i = 0; i < units.size(); ++i) {
        if (units[i] < 0x100) bytes += static_cast<char>(units[i]);
        else AppendUtf8(bytes, units[i]);  // (a pair is kept as its two surrogates' bytes)
    }
    return bytes;
}

// Decoded bytes as the machine's text: from version 6 the bytes are UTF-8 (a byte that is
// no valid sequence becomes its Latin-1 character); before, each byte is a character.
std::string TextOfBytes(const std::string& bytes, int version) {
    if (IsAscii(bytes)) return bytes;
    if (version >= 6) return ToUtf8(ToUtf16(bytes));
    std::string out;
    for (char c : bytes) AppendUtf8(out, static_cast<unsigned char>(c));
    return out;
}

std::string Escape(std::string_view text, int version) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (char ch : EscapeBytes(text, version)) {
        const auto c = static_cast<unsigned char>(ch);
        if (IsAlnum(c)) {
            out += ch;
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

// %XX gives that byte and '+' a space. A broken escape is dropped as far as it was read:
// "%" and a character that is no hex digit, or "%", a hex digit and a character that is
// none; an escape cut short by the end is dropped.
std::string UnescapeBytes(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        const char c = s[i];
        if (c == '+') {
            out += ' ';
            ++i;
        } else if (c != '%') {
            out += c;
            ++i;
        } else {
            if (i + 1 >= s.size()) break;
            const int hi = DigitValue(s[i + 1]);
            if (hi >= 16) {
                i += 2;
                continue;
            }
            if (i + 2 >= s.size()) break;
            const int lo = DigitValue(s[i + 2]);
            i += 3;
            if (lo < 16) out += static_cast<char>(hi * 16 + lo);
        }
    }
    return out;
}

// parseInt(text [, radix]), as the player reads it:
//  - a radix given but not 2..36 after dropping its fraction (0, 1, 37, NaN, undefined,
//    true) gives NaN;
//  - "0x" at the very start, or "+0x" / "-0x" there, is a hex prefix: without a radix
//    the radix is 16. The player resumes after the first two characters, so after "0x"
//    but at the "x" of "-0x", which then is no digit in radix 16 ("-0x10" is NaN) and a
//    digit in radix 34 and up; the sign before it is lost;
//  - without a radix, an optional sign, "0" and nothing but octal digits after it read
//    as octal ("010" is 8, "-0100" -64; "010 " is 10);
//  - then white space is skipped, one sign read, and digits of the radix read up to the
//    first that is not one. No digit gives NaN.
double ParseInt(std::string_view s, bool hasRadix, double radixArg) {
    int radix = 10;
    if (hasRadix) {
        if (std::isnan(radixArg)) return kNaN;
        const double r = std::trunc(radixArg);
        if (r < 2 || r > 36) return kNaN;
        radix = static_cast<int>(r);
    }
    size_t i = 0;
    auto isX = [&](size_t k) { return k < s.size() && (s[k] == 'x' || s[k] == 'X'); };
    const bool signAt0 = !s.empty() && (s[0] == '+' || s[0] == '-');
    if ((s.size() >= 2 && s[0] == '0' && isX(1)) || (signAt0 && s.size() >= 3 && s[1] == '0' && isX(2))) {
        i = 2;
        if (!hasRadix) radix = 16;
    } else if (!hasRadix) {
        const size_t z = signAt0 ? 1 : 0;
        if (z + 1 < s.size() && s[z] == '0') {
            bool octal = true;
            for (size_t k = z + 1; k < s.size() && octal; ++k) octal = s[k] >= '0' && s[k] <= '7';
            if (octal) radix = 8;
        }
    }
    while (i < s.size() && IsSpace(s[i])) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) {
        negative = s[i] == '-';
        ++i;
    }
    double v = 0;
    size_t digits = 0;
    for (; i < s.size(); ++i, ++digits) {
        const int d = DigitValue(s[i]);
        if (d >= radix) break;
        v = v * radix + d;
    }
    if (digits == 0) return kNaN;
    return negative ? -v : v;
}

// parseFloat(text), as the player reads it: white space, a sign, digits, a fraction and
// an exponent, up to the first character that fits none; "Infinity" is NaN. Digits add up
// one at a time (the fraction's in falling powers of ten), so the last bit can differ from
// a correctly rounded reading. A second point is passed over and the digits after it
// continue the fraction, but then no exponent is read ("1.2.3e5" is 1.23). The exponent's
// digits add up in 32 bits ("1e4294967297" is 10). No digit before the exponent gives NaN.
double ParseFloat(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && IsSpace(s[i])) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) {
        negative = s[i] == '-';
        ++i;
    }
    double v = 0;
    double scale = 1;
    size_t digits = 0;
    int points = 0;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        if (c >= '0' && c <= '9') {
            ++digits;
            if (points == 0) {
                v = v * 10 + (c - '0');
            } else {
                scale /= 10;
                v += (c - '0') * scale;
            }
        } else if (c == '.') {
            ++points;
        } else {
            break;
        }
    }
    if (digits == 0) return kNaN;
    if (points < 2 && i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        size_t j = i + 1;
        bool minus = false;
        if (j < s.size() && (s[j] == '-' || s[j] == '+')) {
            minus = s[j] == '-';
            ++j;
        }
        uint32_t e = 0;
        size_t expDigits = 0;
        for (; j < s.size() && s[j] >= '0' && s[j] <= '9'; ++j, ++expDigits) e = e * 10 + static_cast<uint32_t>(s[j] - '0');
        if (expDigits > 0) {
            const double p = std::pow(10.0, static_cast<double>(static_cast<int32_t>(e)));
            v = minus ? v / p : v * p;
        }
    }
    return negative ? -v : v;
}

// The natives a movie can reach by number with ASnative(category, index): each call
// gives a new function object running the built-in code, whatever the script has since
// done to the global it was installed as.
struct NativeEntry {
    int Category;
    int Index;
    NativeFunction Function;
};

NativeFunction NativeOf(Vm& vm, Object* holder, const char* name) {
    if (!holder) return nullptr;
    auto* f = dynamic_cast<FunctionObject*>(holder->Get(vm, name).AsObject());
    return f ? f->Native : nullptr;
}

void InstallNativeTable(Vm& vm) {
    constexpr int kGlobals = 100, kMath = 200;
    auto table = std::make_shared<std::vector<NativeEntry>>();
    const char* globals[] = {"escape", "unescape", "parseInt", "parseFloat"};
    for (int i = 0; i < 4; ++i)
        if (NativeFunction f = NativeOf(vm, vm.Global, globals[i])) table->push_back({kGlobals, i, std::move(f)});
    table->push_back({kGlobals, 4, [](Vm& vm, const Value&, Args args) -> Value {
                          const Value v = args.empty() ? Value() : args[0];
                          vm.GetHost().Trace(v.IsUndefined() ? std::string("undefined") : vm.ToString(v).Text());
                          return Value();
                      }});
    Object* math = vm.Global->Get(vm, "Math").AsObject();
    const char* mathNames[] = {"abs", "min",  "max",    "sin",   "cos",  "atan2", "tan",  "exp",  "log",
                               "sqrt", "round", "random", "floor", "ceil", "atan",  "asin", "acos", "pow"};
    for (int i = 0; i < 18; ++i)
        if (NativeFunction f = NativeOf(vm, math, mathNames[i])) table->push_back({kMath, i, std::move(f)});

    vm.Global->DefineNative(vm, "ASnative", [table](Vm& vm, const Value&, Args args) -> Value {
        if (args.size() != 2) return Value();
        const int32_t category = vm.ToInt32(args[0]);
        const int32_t index = vm.ToInt32(args[1]);
        for (const NativeEntry& e : *table)
            if (e.Category == category && e.Index == index) return Value(vm.NewNative(e.Function));
        // Math's other numbers read their first two arguments as numbers, as every Math
        // function does, and give NaN.
        if (category == kMath && index >= 0 && index < 256)
            return Value(vm.NewNative([](Vm& vm, const Value&, Args args) -> Value {
                for (size_t i = 0; i < args.size() && i < 2; ++i) vm.ToNumber(args[i]);
                return Value(kNaN);
            }));
        return Value();
    });
}

}  // namespace

void InstallGlobalFunctions(Vm& vm) {
    Object* g = vm.Global;
    // Version 4 movies have no globals: NaN there is an unset variable, "" (0 as a number).
    if (vm.Version() >= 5) {
        g->Define(vm, "NaN", Value(kNaN), kDontEnum | kDontDelete);
        g->Define(vm, "Infinity", Value(std::numeric_limits<double>::infinity()), kDontEnum | kDontDelete);
    }
    // Each gives undefined when called with no argument.
    g->DefineNative(vm, "escape", [](Vm& vm, const Value&, Args args) -> Value {
        if (args.empty()) return Value();
        const Str s = vm.ToString(args[0]);
        vm.CheckString(s.Size() * 3);
        vm.CountActions(s.Size() / 64);
        return Value(Escape(s.Text(), vm.Version()));
    });
    g->DefineNative(vm, "unescape", [](Vm& vm, const Value&, Args args) -> Value {
        if (args.empty()) return Value();
        const Str s = vm.ToString(args[0]);
        vm.CountActions(s.Size() / 64);
        return Value(TextOfBytes(UnescapeBytes(s.Text()), vm.Version()));
    });
    g->DefineNative(vm, "parseInt", [](Vm& vm, const Value&, Args args) -> Value {
        if (args.empty()) return Value();
        const Str s = vm.ToString(args[0]);
        const bool hasRadix = args.size() > 1;
        return Value(ParseInt(s.Text(), hasRadix, hasRadix ? vm.ToNumber(args[1]) : 10.0));
    });
    g->DefineNative(vm, "parseFloat", [](Vm& vm, const Value&, Args args) -> Value {
        if (args.empty()) return Value();
        return Value(ParseFloat(vm.ToString(args[0]).Text()));
    });
    // A missing argument is NaN in every version (an undefined one is 0 before version 7).
    g->DefineNative(vm, "isNaN", [](Vm& vm, const Value&, Args args) -> Value {
        return Value(args.empty() || std::isnan(vm.ToNumber(args[0])));
    });
    g->DefineNative(vm, "isFinite", [](Vm& vm, const Value&, Args args) -> Value {
        return Value(!args.empty() && std::isfinite(vm.ToNumber(args[0])));
    });
    InstallNativeTable(vm);
}

}  // namespace kv::script
