// String: the constructor, String.fromCharCode and the methods of String.prototype, and
// the reading of UTF-8 text as UTF-16 units that they index by (see CoreText.h).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/Text.h"
#include "movies/script/CoreText.h"
#include "movies/script/Vm.h"

namespace kv::script {

// ---- UTF-8 and UTF-16 ----

bool IsAscii(std::string_view text) {
    unsigned char any = 0;
    for (char c : text) any |= static_cast<unsigned char>(c);
    return any < 0x80;
}

namespace {

// One character of UTF-8 at `i` (advanced past it). Returns a code point, a surrogate
// written as three bytes, or the Latin-1 character of a byte that is no valid sequence.
char32_t DecodeAt(std::string_view s, size_t& i) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    auto cont = [&](size_t k) {
        return i + k < s.size() && (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80;
    };
    auto at = [&](size_t k) { return static_cast<char32_t>(static_cast<unsigned char>(s[i + k]) & 0x3F); };
    if (b0 >= 0xC2 && b0 < 0xE0 && cont(1)) {
        const char32_t c = ((b0 & 0x1Fu) << 6) | at(1);
        i += 2;
        return c;
    }
    if (b0 >= 0xE0 && b0 < 0xF0 && cont(1) && cont(2)) {
        const char32_t c = ((b0 & 0x0Fu) << 12) | (at(1) << 6) | at(2);
        if (c >= 0x800) {
            i += 3;
            return c;
        }
    }
    if (b0 >= 0xF0 && b0 < 0xF5 && cont(1) && cont(2) && cont(3)) {
        const char32_t c = ((b0 & 0x07u) << 18) | (at(1) << 12) | (at(2) << 6) | at(3);
        if (c >= 0x10000 && c <= 0x10FFFF) {
            i += 4;
            return c;
        }
    }
    ++i;
    return b0;
}

}  // namespace

void AppendUtf8(std::string& out, char32_t c) { kv::AppendUtf8(out, static_cast<uint32_t>(c)); }

std::u16string ToUtf16(std::string_view utf8) {
    std::u16string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        const char32_t c = DecodeAt(utf8, i);
        if (c >= 0x10000) {
            out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
    }
    return out;
}

std::string ToUtf8(std::u16string_view units) {
    std::string out;
    out.reserve(units.size());
    for (size_t i = 0; i < units.size(); ++i) {
        const char16_t u = units[i];
        if (u >= 0xD800 && u < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000) {
            AppendUtf8(out, 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (units[i + 1] - 0xDC00));
            ++i;
        } else {
            AppendUtf8(out, u);
        }
    }
    return out;
}

size_t StringLength(std::string_view utf8) {
    if (IsAscii(utf8)) return utf8.size();
    size_t n = 0;
    for (size_t i = 0; i < utf8.size();) n += DecodeAt(utf8, i) >= 0x10000 ? 2 : 1;
    return n;
}

namespace {

// ---- case ----

char32_t UpperOf(char32_t c) {
    if (c >= 'a' && c <= 'z') return c - 32;
    if (c < 0x80) return c;
    if ((c >= 0xE0 && c <= 0xFE && c != 0xF7)) return c - 32;
    if (c == 0xFF) return 0x178;
    if (c == 0xB5) return 0x39C;
    if (c >= 0x100 && c <= 0x17F) {
        if (c == 0x131) return 'I';
        if (c == 0x17F) return 'S';
        if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) return (c & 1) ? c - 1 : c;
        if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c & 1) ? c : c - 1;
        return c;
    }
    if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return c - 32;
    if (c == 0x3C2) return 0x3A3;
    if (c == 0x3AC) return 0x386;
    if (c >= 0x3AD && c <= 0x3AF) return c - 37;
    if (c == 0x3CC) return 0x38C;
    if (c == 0x3CD || c == 0x3CE) return c - 63;
    if (c >= 0x430 && c <= 0x44F) return c - 32;
    if (c >= 0x450 && c <= 0x45F) return c - 80;
    if ((c >= 0x460 && c <= 0x481) || (c >= 0x48A && c <= 0x4BF)) return (c & 1) ? c - 1 : c;
    if (c >= 0x561 && c <= 0x586) return c - 48;
    if (c >= 0xFF41 && c <= 0xFF5A) return c - 32;
    return c;
}

char32_t LowerOf(char32_t c) {
    if (c >= 'A' && c <= 'Z') return c + 32;
    if (c < 0x80) return c;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
    if (c == 0x178) return 0xFF;
    if (c >= 0x100 && c <= 0x17F) {
        if (c == 0x130) return 'i';
        if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) return (c & 1) ? c : c + 1;
        if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c & 1) ? c + 1 : c;
        return c;
    }
    if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return c + 32;
    if (c == 0x386) return 0x3AC;
    if (c >= 0x388 && c <= 0x38A) return c + 37;
    if (c == 0x38C) return 0x3CC;
    if (c == 0x38E || c == 0x38F) return c + 63;
    if (c >= 0x410 && c <= 0x42F) return c + 32;
    if (c >= 0x400 && c <= 0x40F) return c + 80;
    if ((c >= 0x460 && c <= 0x481) || (c >= 0x48A && c <= 0x4BF)) return (c & 1) ? c : c + 1;
    if (c >= 0x531 && c <= 0x556) return c + 48;
    if (c >= 0xFF21 && c <= 0xFF3A) return c + 32;
    return c;
}

std::string MapCase(std::string_view s, char32_t (*map)(char32_t)) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) AppendUtf8(out, map(DecodeAt(s, i)));
    return out;
}

// ---- the text of a string, by units ----

// The first place of `needle` in `hay` at or after `from`, or npos; with `last`, the last
// place at or before `from`. Long needles go through a Knuth-Morris-Pratt search, whose
// time stays linear in the lengths whatever the two hold (a plain search can take their
// product: "aaa...ab" in "aaa...a").
template <class C>
size_t Search(std::basic_string_view<C> hay, std::basic_string_view<C> needle, size_t from, bool last) {
    using View = std::basic_string_view<C>;
    if (needle.size() < 16) return last ? hay.rfind(needle, from) : hay.find(needle, from);
    if (needle.size() > hay.size()) return View::npos;
    const size_t m = needle.size();
    // Forward, characters are read at i; backward, at the mirrored place, so that one
    // search serves both directions.
    auto pat = [&](size_t i) { return last ? needle[m - 1 - i] : needle[i]; };
    size_t begin, end;  // the part of the text searched, in the direction's own order
    if (!last) {
        if (from > hay.size() - m) return View::npos;
        begin = from;
        end = hay.size();
    } else {
        // a match starting at or before `from` ends at or before from + m
        begin = hay.size() - std::min(hay.size(), std::min(from, hay.size() - m) + m);
        end = hay.size();
    }
    auto text = [&](size_t i) { return last ? hay[hay.size() - 1 - i] : hay[i]; };
    std::vector<size_t> fail(m, 0);
    for (size_t i = 1, k = 0; i < m; ++i) {
        while (k > 0 && pat(i) != pat(k)) k = fail[k - 1];
        if (pat(i) == pat(k)) ++k;
        fail[i] = k;
    }
    for (size_t i = begin, k = 0; i < end; ++i) {
        while (k > 0 && text(i) != pat(k)) k = fail[k - 1];
        if (text(i) == pat(k)) ++k;
        if (k == m) {
            const size_t matchEnd = i + 1;  // in the direction's order
            return last ? hay.size() - matchEnd : matchEnd - m;
        }
    }
    return View::npos;
}

// A string read as units. ASCII text is indexed in place; other text is read into units.
struct Text {
    Str Source;
    bool Ascii = true;
    std::shared_ptr<const std::u16string> Units;  // when not ASCII

    size_t Size() const { return Ascii ? Source.Size() : Units->size(); }
    char16_t At(size_t i) const {
        return Ascii ? static_cast<char16_t>(static_cast<unsigned char>(Source.Text()[i])) : (*Units)[i];
    }
    std::string Sub(size_t begin, size_t end) const {
        if (end <= begin) return {};
        if (Ascii) return Source.Text().substr(begin, end - begin);
        return ToUtf8(std::u16string_view(*Units).substr(begin, end - begin));
    }
    // The first or last place of `needle` at or after / at or before `from`; -1 if none.
    int64_t Find(const Str& needle, size_t from, bool last) const {
        size_t r;
        if (Ascii) {
            if (!IsAscii(needle.Text())) return -1;
            r = Search<char>(Source.Text(), needle.Text(), from, last);
        } else {
            const std::u16string n = ToUtf16(needle.Text());
            r = Search<char16_t>(*Units, n, from, last);
        }
        return r == std::string_view::npos ? -1 : static_cast<int64_t>(r);
    }
};

// What the methods learnt of the last few long strings they read: whether each is ASCII
// and, if not, its units, so that a loop of charAt over a long string reads it once rather
// than at every call. Each entry holds a reference to its string, so the buffer cannot be
// freed and reused while it is a key. One per machine (its methods share it).
struct TextCache {
    struct Entry {
        Str Key;
        bool Ascii = true;
        std::shared_ptr<const std::u16string> Units;
    };
    Entry Entries[4];
    size_t Next = 0;
};

Text ReadText(Vm& vm, TextCache& cache, const Str& s) {
    Text t;
    t.Source = s;
    if (s.Size() < 64) {
        t.Ascii = IsAscii(s.Text());
        if (!t.Ascii) t.Units = std::make_shared<const std::u16string>(ToUtf16(s.Text()));
        return t;
    }
    for (const auto& e : cache.Entries) {
        if (e.Key.Size() == s.Size() && &e.Key.Text() == &s.Text()) {
            t.Ascii = e.Ascii;
            t.Units = e.Units;
            return t;
        }
    }
    // Reading a long string is work of its own: it counts against the run's budget.
    vm.CountActions(s.Size() / 64);
    auto& e = cache.Entries[cache.Next];
    cache.Next = (cache.Next + 1) % std::size(cache.Entries);
    e.Key = s;
    e.Ascii = IsAscii(s.Text());
    e.Units = e.Ascii ? nullptr : std::make_shared<const std::u16string>(ToUtf16(s.Text()));
    t.Ascii = e.Ascii;
    t.Units = e.Units;
    return t;
}

// The string a method works on: a string value itself, a boxed string's value, otherwise
// the value converted.
Str SelfString(Vm& vm, const Value& self) {
    if (self.IsString()) return self.AsStr();
    if (Object* o = self.AsObject()) {
        if (const Value* p = o->PrimitiveValue(); p && p->IsString()) return p->AsStr();
    }
    return vm.ToString(self);
}

bool Given(Args args, size_t i) { return i < args.size() && !args[i].IsUndefined(); }

// An index argument: converted to a 32-bit integer, as the player converts them
// (4294967297 is 1), then placed within 0..size, negatives counted from the end when
// `fromEnd`.
int64_t Position(Vm& vm, const Value& v, size_t size, bool fromEnd) {
    int64_t p = vm.ToInt32(v);
    const auto n = static_cast<int64_t>(size);
    if (p < 0) p = fromEnd ? std::max<int64_t>(0, n + p) : 0;
    return std::min(p, n);
}

}  // namespace

void InstallString(Vm& vm) {
    Object* proto = vm.New<Object>(vm.Protos.Object);
    vm.Protos.String = proto;
    auto cache = std::make_shared<TextCache>();

    FunctionObject* ctor = vm.NewClass(
        [](Vm& vm, const Value&, Args args) -> Value {
            return args.empty() ? Value(Str()) : Value(vm.ToString(args[0]));
        },
        proto);
    ctor->NativeConstruct = [](Vm& vm, Object* p, Args args) -> Object* {
        return vm.New<BoxedObject>(p, args.empty() ? Value(Str()) : Value(vm.ToString(args[0])));
    };
    vm.Global->Define(vm, "String", Value(ctor));

    // String.fromCharCode(c, ...): each code as 16 bits; a code 0 ends the text.
    ctor->DefineNative(vm, "fromCharCode", [](Vm& vm, const Value&, Args args) -> Value {
        std::u16string units;
        for (const Value& a : args) {
            const auto u = static_cast<char16_t>(static_cast<uint32_t>(vm.ToInt32(a)) & 0xFFFF);
            if (u == 0) break;
            units += u;
        }
        return Value(ToUtf8(units));
    });

    auto valueOf = [](Vm& vm, const Value& self, Args) -> Value {
        if (self.IsString()) return self;
        if (Object* o = self.AsObject()) {
            if (const Value* p = o->PrimitiveValue(); p && p->IsString()) return *p;
        }
        return Value();
    };
    proto->DefineNative(vm, "toString", valueOf);
    proto->DefineNative(vm, "valueOf", valueOf);

    proto->DefineNative(vm, "toUpperCase", [](Vm& vm, const Value& self, Args) -> Value {
        const Str s = SelfString(vm, self);
        vm.CountActions(s.Size() / 64);
        return Value(MapCase(s.Text(), UpperOf));
    });
    proto->DefineNative(vm, "toLowerCase", [](Vm& vm, const Value& self, Args) -> Value {
        const Str s = SelfString(vm, self);
        vm.CountActions(s.Size() / 64);
        return Value(MapCase(s.Text(), LowerOf));
    });

    proto->DefineNative(vm, "charAt", [cache](Vm& vm, const Value& self, Args args) -> Value {
        const Text t = ReadText(vm, *cache, SelfString(vm, self));
        const int32_t i = args.empty() ? 0 : vm.ToInt32(args[0]);
        if (i < 0 || static_cast<size_t>(i) >= t.Size()) return Value(Str());
        return Value(t.Sub(static_cast<size_t>(i), static_cast<size_t>(i) + 1));
    });

    // Out of range: NaN before the start; past the end NaN, except in movies before
    // version 6, where the player gives 0.
    proto->DefineNative(vm, "charCodeAt", [cache](Vm& vm, const Value& self, Args args) -> Value {
        const Text t = ReadText(vm, *cache, SelfString(vm, self));
        const int32_t i = args.empty() ? 0 : vm.ToInt32(args[0]);
        if (i < 0) return Value(std::nan(""));
        if (static_cast<size_t>(i) >= t.Size()) return vm.Version() < 6 ? Value(0) : Value(std::nan(""));
        return Value(static_cast<int>(t.At(static_cast<size_t>(i))));
    });

    proto->DefineNative(vm, "concat", [](Vm& vm, const Value& self, Args args) -> Value {
        std::string out = SelfString(vm, self).Text();
        for (const Value& a : args) {
            const Str s = vm.ToString(a);
            vm.CheckString(out.size() + s.Size());
            vm.CountActions(s.Size() / 64);
            out += s.Text();
        }
        return Value(std::move(out));
    });

    // indexOf(text [, from]): no arguments gives undefined; a start before 0 searches from
    // 0, a start past the end finds nothing (not even "").
    proto->DefineNative(vm, "indexOf", [cache](Vm& vm, const Value& self, Args args) -> Value {
        if (args.empty()) return Value();
        const Text t = ReadText(vm, *cache, SelfString(vm, self));
        const Str needle = vm.ToString(args[0]);
        int64_t from = args.size() > 1 ? vm.ToInt32(args[1]) : 0;
        if (from < 0) from = 0;
        if (from > static_cast<int64_t>(t.Size())) return Value(-1);
        return Value(static_cast<double>(t.Find(needle, static_cast<size_t>(from), false)));
    });

    // lastIndexOf(text [, from]): an undefined start searches from the end; a start before
    // 0 looks only at 0.
    proto->DefineNative(vm, "lastIndexOf", [cache](Vm& vm, const Value& self, Args args) -> Value {
        if (args.empty()) return Value();
        const Text t = ReadText(vm, *cache, SelfString(vm, self));
        const Str needle = vm.ToString(args[0]);
        int64_t from = static_cast<int64_t>(t.Size());
        if (Given(args, 1)) from = std::clamp<int64_t>(vm.ToInt32(args[1]), 0, from);
        return Value(static_cast<double>(t.Find(needle, static_cast<size_t>(from), true)));
    });

    // slice(start [, end]): negatives count from the end; an undefined end is the end.
    proto->DefineNative(vm, "slice", [cache](Vm& vm, const Value& self, Args args) -> Value {
        if (args.empty()) return Value();
        const Text t = ReadText(vm, *cache, SelfString(vm, self));
        const int64_t begin = Position(vm, args[0], t.Size(), true);
        const int64_t end = Given(args, 1) ? Position(vm, args[1], t.Size(), true) : static_cast<int64_t>(t.Size());
        return Value(t.Sub(static_cast<size_t>(begin), static_cast<size_t>(std::max(begin, end))));
    });

    // substring(a [, b]): negatives are 0, the two are swapped when b < a, an undefined b
    // is the end.
    proto->DefineNative(vm, "substring", [cache](Vm& vm, const Value& self, Args args) -> Value {
        if (args.empty()) return Value();
        const Text t = ReadText(vm, *cache, SelfString(vm, self));
        int64_t a = Position(vm, args[0], t.Size(), false);
        int64_t b = Given(args, 1) ? Position(vm, args[1], t.Size(), false) : static_cast<int64_t>(t.Size());
        if (b < a) std::swap(a, b);
        return Value(t.Sub(static_cast<size_t>(a), static_cast<size_t>(b)));
    });

    // substr(start [, length]): a negative start counts from the end; an undefined length
    // runs to the end. A negative length -k takes all but the last k units from the start,
    // except that when k is no more than the start the result is empty, as the player
    // gives it ("abcd".substr(1, -2) is "bc", "abcd".substr(1, -1) is "").
    proto->DefineNative(vm, "substr", [cache](Vm& vm, const Value& self, Args args) -> Value {
        if (args.empty()) return Value();
        const Text t = ReadText(vm, *cache, SelfString(vm, self));
        const auto size = static_cast<int64_t>(t.Size());
        const int64_t start = Position(vm, args[0], t.Size(), true);
        int64_t len = size - start;
        if (Given(args, 1)) {
            len = vm.ToInt32(args[1]);
            if (len < 0) len = start + len >= 0 ? 0 : size + len;
        }
        const int64_t end = std::min(size, start + std::max<int64_t>(len, 0));
        return Value(t.Sub(static_cast<size_t>(start), static_cast<size_t>(std::max(start, end))));
    });

    // split([separator [, limit]]):
    //  - an undefined limit is no limit; a limit of 0 or below gives an empty array;
    //  - version 6 and later: an undefined separator gives the whole text in one element,
    //    an empty separator gives each unit;
    //  - before version 6 the player splits at commas when the separator is undefined and
    //    gives the whole text for an empty separator.
    proto->DefineNative(vm, "split", [cache](Vm& vm, const Value& self, Args args) -> Value {
        const Str text = SelfString(vm, self);
        size_t limit = SIZE_MAX;
        if (Given(args, 1)) {
            const int32_t l = vm.ToInt32(args[1]);
            limit = l <= 0 ? 0 : static_cast<size_t>(l);
        }
        std::vector<Value> parts;
        const bool old = vm.Version() < 6;
        if (!Given(args, 0) && !old) {
            if (limit > 0) parts.emplace_back(text);
            return Value(vm.NewArray(std::move(parts)));
        }
        const Str sep = Given(args, 0) ? vm.ToString(args[0]) : Str(",");
        if (sep.Empty_()) {
            if (old) {
                if (limit > 0) parts.emplace_back(text);
                return Value(vm.NewArray(std::move(parts)));
            }
            const Text t = ReadText(vm, *cache, text);
            const size_t n = std::min(t.Size(), limit);
            vm.CheckArray(n);
            parts.reserve(n);
            for (size_t i = 0; i < n; ++i) parts.emplace_back(t.Sub(i, i + 1));
            return Value(vm.NewArray(std::move(parts)));
        }
        // Separators are matched on the UTF-8 bytes: valid text has a match there exactly
        // where it has one in units.
        const std::string_view s = text.Text();
        const std::string_view d = sep.Text();
        size_t count = 1;
        vm.CountActions(s.size() / 64);
        auto find = [&](size_t from) { return Search<char>(s, d, from, false); };
        for (size_t p = find(0); p != std::string_view::npos && count < limit; p = find(p + d.size())) ++count;
        count = std::min(count, limit);
        vm.CheckArray(count);
        parts.reserve(count);
        size_t begin = 0;
        while (parts.size() < count) {
            const size_t p = find(begin);
            if (p == std::string_view::npos) {
                parts.emplace_back(std::string(s.substr(begin)));
                break;
            }
            parts.emplace_back(std::string(s.substr(begin, p - begin)));
            begin = p + d.size();
        }
        return Value(vm.NewArray(std::move(parts)));
    });
}

}  // namespace kv::script
