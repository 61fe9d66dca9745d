#include "movies/script/Interpreter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include "common/Error.h"
#include "common/Text.h"
#include "movies/script/ArgList.h"
#include "movies/script/Clip.h"
#include "movies/script/TextFormat.h"
#include "movies/script/Vm.h"

namespace kv::script {

void FunctionObject::TraceScript(Tracer& t) {
    if (!Script) return;
    for (Scope* s = Script->Captured.get(); s; s = s->Parent.get()) t.Mark(s->Target);
    if (Script->Pool)
        for (const Value& v : *Script->Pool) t.Mark(v);
    t.Mark(Script->Base);
}

namespace {

// `super`: members from the prototype above the method's home, `this` kept; calling it
// runs the superclass constructor.
class SuperObject : public Object {
public:
    SuperObject(Object* proto, Value self, Object* home) : Object(proto), Self(std::move(self)), Home(home) {}
    void Trace(Tracer& t) override {
        Object::Trace(t);
        t.Mark(Self);
        t.Mark(Home);
    }
    Value Self;
    Object* Home;
};

// A function call's own variables. `arguments` is made the first time it is read: most
// calls never read it.
class ActivationObject : public Object {
public:
    ActivationObject(ArgList&& args, Object* callee, Object* caller, bool withArguments)
        : Object(nullptr), Args(std::move(args)), Callee(callee), Caller(caller), pending_(withArguments) {}

    bool GetSpecial(Vm& vm, std::string_view name, Value& out) override {
        if (pending_ && name.size() == 9 && vm.SameName(name, "arguments")) Materialize(vm);
        return false;
    }
    bool SetSpecial(Vm& vm, std::string_view name, const Value& v) override {
        if (pending_ && name.size() == 9 && vm.SameName(name, "arguments")) pending_ = false;
        return false;
    }
    void OwnKeys(Vm& vm, std::vector<Str>& out) override {
        if (pending_) Materialize(vm);
        Object::OwnKeys(vm, out);
    }
    void Trace(Tracer& t) override {
        Object::Trace(t);
        for (const Value& v : Args) t.Mark(v);
        t.Mark(Callee);
        t.Mark(Caller);
    }
    Object* ArgumentsArray(Vm& vm) {
        ArrayObject* arguments = vm.NewArray(Args.ToVector());
        arguments->Define(vm, "callee", Value(Callee), kDontEnum);
        arguments->Define(vm, "caller", Caller ? Value(Caller) : Value::Null(), kDontEnum);
        return arguments;
    }

    ArgList Args;
    Object* Callee;
    Object* Caller;

    // Starts the object over for another call (see TakeActivation).
    void Restart(ArgList&& args, Object* callee, Object* caller, bool withArguments) {
        Args = std::move(args);
        Callee = callee;
        Caller = caller;
        pending_ = withArguments;
    }
    void Finish() {
        Clear(nullptr);
        Args.clear();
        Callee = Caller = nullptr;
        pending_ = false;
    }

private:
    void Materialize(Vm& vm) {
        pending_ = false;
        Define(vm, "arguments", Value(ArgumentsArray(vm)), 0);
    }
    bool pending_;
};

// The variables objects of calls whose bodies define no function. Nothing can hold such
// an object past its call (no function captures the scope it is in), so when the call
// ends it is emptied and kept for a later call rather than freed and made again.
class SpareActivations {
public:
    ActivationObject* Take(ArgList&& args, Object* callee, Object* caller, bool withArguments) {
        if (spare_.empty()) return new ActivationObject(std::move(args), callee, caller, withArguments);
        ActivationObject* o = spare_.back().release();
        spare_.pop_back();
        o->Restart(std::move(args), callee, caller, withArguments);
        return o;
    }
    void Give(ActivationObject* o) {
        std::unique_ptr<ActivationObject> owned(o);
        owned->Finish();
        if (spare_.size() < kKept) spare_.push_back(std::move(owned));
    }

private:
    static constexpr size_t kKept = 32;
    std::vector<std::unique_ptr<ActivationObject>> spare_;
};

thread_local SpareActivations spareActivations;

// Whether running a function body may define a function. Every byte counts, not only
// the records' codes: a jump may land inside another record's data, and running stays
// within the body, so a definition can only start at a byte that holds its code.
bool BodyDefinesFunctions(const std::vector<uint8_t>& code, size_t start, size_t end) {
    end = std::min(end, code.size());
    for (size_t pc = start; pc < end; ++pc)
        if (code[pc] == 0x9B || code[pc] == 0x8E) return true;
    return false;
}

// The bytes of an action block with bounds checks: a read past the block's end raises
// a fault that ends the block.
struct BadCode {};

class Reader {
public:
    Reader(const uint8_t* data, size_t end, size_t pos) : data_(data), end_(end), pos_(pos) {}
    size_t Pos() const { return pos_; }
    [[gnu::always_inline]] uint8_t U8() {
        if (pos_ + 1 > end_) throw BadCode{};
        return data_[pos_++];
    }
    [[gnu::always_inline]] uint16_t U16() {
        if (pos_ + 2 > end_) throw BadCode{};
        uint16_t v = static_cast<uint16_t>(data_[pos_] | (data_[pos_ + 1] << 8));
        pos_ += 2;
        return v;
    }
    [[gnu::always_inline]] uint32_t U32() {
        if (pos_ + 4 > end_) throw BadCode{};
        uint32_t v = data_[pos_] | (data_[pos_ + 1] << 8) | (data_[pos_ + 2] << 16) | (uint32_t{data_[pos_ + 3]} << 24);
        pos_ += 4;
        return v;
    }
    [[gnu::always_inline]] double F32() {
        uint32_t u = U32();
        float f;
        std::memcpy(&f, &u, 4);
        return f;
    }
    [[gnu::always_inline]] double F64() {  // two little-endian words, the high word first
        uint64_t hi = U32();
        uint64_t lo = U32();
        uint64_t u = (hi << 32) | lo;
        double d;
        std::memcpy(&d, &u, 8);
        return d;
    }
    // A zero-terminated string; an unterminated one ends at the record's end.
    std::string String() {
        size_t start = pos_;
        while (pos_ < end_ && data_[pos_] != 0) ++pos_;
        std::string s(reinterpret_cast<const char*>(data_ + start), pos_ - start);
        if (pos_ < end_) ++pos_;
        return s;
    }
    bool AtEnd() const { return pos_ >= end_; }

private:
    const uint8_t* data_;
    size_t end_;
    size_t pos_;
};

// SWF 6 and earlier movies wrote strings in the system's code page; treat bytes that are
// not UTF-8 as Latin-1 so that every string the machine holds is UTF-8.
std::string ToUtf8(std::string s, int version) {
    if (version >= 6) return s;
    bool plain = true;
    for (unsigned char c : s)
        if (c >= 0x80) plain = false;
    if (plain) return s;
    std::string out;
    for (unsigned char c : s) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// x % y as fmod computes it; whole numbers (what scripts mostly take the remainder of)
// without the library call.
double Modulo(double x, double y) {
    constexpr double kWhole = 9007199254740992.0;  // 2^53: every integer below is exact
    if (x > -kWhole && x < kWhole && y > -kWhole && y < kWhole && y != 0) {
        const auto ix = static_cast<int64_t>(x), iy = static_cast<int64_t>(y);
        if (static_cast<double>(ix) == x && static_cast<double>(iy) == y) {
            const int64_t r = ix % iy;
            return r == 0 && std::signbit(x) ? -0.0 : static_cast<double>(r);  // the dividend's sign, as fmod
        }
    }
    return std::fmod(x, y);
}

enum class Exit { End, Return, Jump };

// Makes an activation the machine's running one for a scope.
struct RunningBlock {
    RunningBlock(Vm& vm, Activation& a) : vm(vm), outer(vm.Running) { vm.Running = &a; }
    ~RunningBlock() { vm.Running = outer; }
    Vm& vm;
    Activation* outer;
};

struct Machine {
    Machine(Vm& v, Activation& act) : vm(v), a(act) {}
    Vm& vm;
    Activation& a;
    Value returned;

    ValueStack& stack() { return vm.Stack(); }
    size_t base = 0;

    [[gnu::always_inline]] Value Pop() {
        auto& s = vm.Stack();
        if (s.size() <= base) return Value();
        return s.Take();
    }
    [[gnu::always_inline]] void Push(Value v) { vm.Stack().push_back(std::move(v)); }
    // The clip a target names: a clip itself, or a path from the current target (an
    // empty path is the current target).
    ClipObject* ClipOf(const Value& target) {
        if (Object* o = target.AsObject(); o && o->IsClip()) return static_cast<ClipObject*>(o);
        Str path = vm.ToString(target);
        // A target that names nothing (a path to no clip, a clip taken off the display list):
        // paths start from the base clip.
        ClipObject* from = TargetClip();
        if (!from || (from != a.Base && from->Removed())) from = a.Base;
        return path.Empty_() ? TargetClip() : ResolveClipPath(vm, from, path.Text());
    }
    // The two operands of a binary action, converted first to last.
    void PopNumbers(double& x, double& y) {
        Value yv = Pop(), xv = Pop();
        x = vm.ToNumber(xv);
        y = vm.ToNumber(yv);
    }
    bool V5() const { return a.Version >= 5; }
    Value Bool(bool b) { return V5() ? Value(b) : Value(b ? 1 : 0); }

    ClipObject* TargetClip() { return a.Target; }

    // ---- variables ----
    // Whether a name may be one IsSpecial answers (they all start with one of these).
    static bool MaybeSpecial(std::string_view name) {
        return !name.empty() &&
               (name[0] == '_' || name[0] == 't' || name[0] == 'T' || name[0] == 's' || name[0] == 'S');
    }
    [[gnu::noinline]] bool IsSpecial(std::string_view name, Value& out) {
        if (!MaybeSpecial(name)) return false;
        if (vm.SameName(name, "this")) {
            // A function that holds `this` in a register does not have it as a variable:
            // the name reaches the timeline's (movies from version 6) or nothing.
            if (a.ThisHidden)
                out = a.Version >= 6 && a.Base ? Value(static_cast<Object*>(a.Base)) : Value();
            else
                out = a.Self;
            return true;
        }
        if (vm.SameName(name, "super") && a.Locals && a.Version >= 6) {
            out = a.SuperHidden ? Value() : SuperValue(Home);
            return true;
        }
        if (vm.SameName(name, "_global") && vm.Version() >= 6) {
            out = Value(vm.Global);
            return true;
        }
        if (vm.SameName(name, "_root")) {
            ClipObject* c = a.Target ? a.Target : a.Base;
            out = c ? Value(static_cast<Object*>(c->RootClip())) : Value();
            return true;
        }
        if (name.size() > 6 && vm.SameName(name.substr(0, 6), "_level")) {
            int n = 0;
            for (char ch : name.substr(6)) {
                if (ch < '0' || ch > '9') return false;
                n = n * 10 + (ch - '0');
                if (n > 100000) return false;
            }
            ClipObject* c = vm.GetHost().Level(n);
            out = c ? Value(static_cast<Object*>(c)) : Value();
            return true;
        }
        return false;
    }

    // The object a scope link stands for now (the clip link follows SetTarget).
    Object* LinkObject(Scope* s) {
        if (s->Target == a.Base && a.Target != a.Base) return a.Target;
        return s->Target;
    }

    // A variable a script made named _root, _parent or _global hides the built-in name.
    bool ShadowedSpecial(std::string_view name, Value& out) {
        if (name.size() < 5 || name[0] != '_') return false;
        if (!vm.SameName(name, "_root") && !vm.SameName(name, "_parent") && !vm.SameName(name, "_global"))
            return false;
        for (Scope* s = a.Chain.get(); s; s = s->Parent.get()) {
            Object* o = LinkObject(s);
            Property* p = o ? o->FindOwn(vm, name) : nullptr;
            if (p && !p->Virtual) {
                out = p->Data;
                return true;
            }
            if (p) return o->TryGetFor(vm, name, Value(o), out);
        }
        return false;
    }

    bool LookupPlain(std::string_view name, Value& out) {
        if (MaybeSpecial(name) && (ShadowedSpecial(name, out) || IsSpecial(name, out))) return true;
        for (Scope* s = a.Chain.get(); s; s = s->Parent.get()) {
            Object* o = LinkObject(s);
            if (o && o->TryGetFor(vm, name, Value(o), out)) return true;
        }
        if (vm.Global->TryGetFor(vm, name, Value(vm.Global), out)) return true;
        return false;
    }

    // Where a variable path such as "a.b.c", "/a/b:c", "_root.x" points: the object that
    // holds the variable and the variable's name. False when the path names nothing.
    // A write goes to the first scope whose path leads to an object; a read prefers the
    // first whose path also holds the variable.
    [[gnu::noinline]] bool ResolvePath(const std::string& name, Object*& holder, std::string& var,
                                       bool forWrite = false) {
        // The variable's name follows the last ':' or '.' (even one of a ".."); a path with
        // neither ends in a clip's name after its last '/'.
        const size_t sep = name.find_last_of(":.");
        if (sep == std::string::npos) {
            const size_t slash = name.rfind('/');
            if (slash == std::string::npos) return false;
            // "/a/b": the clip "b" itself is looked up by the caller; here the holder is "/a".
            std::string_view path = std::string_view(name).substr(0, slash);
            Object* c = ResolvePathObject(vm, TargetClip(), path.empty() ? std::string_view("/") : path, true, true);
            if (!c) return false;
            holder = c;
            var = name.substr(slash + 1);
            return true;
        }
        std::string_view prefix = std::string_view(name).substr(0, sep);
        var = name.substr(sep + 1);
        if (name[sep] == ':' || prefix.find_first_of("/:") != std::string_view::npos) {
            // "/a/b:c", "a:b.c", "a/b.c": the part before names a clip.
            Object* c = prefix.empty() ? TargetClip() : ResolvePathObject(vm, TargetClip(), prefix, true, true);
            if (!c) return false;
            holder = c;
            return true;
        }
        if (sep == 0 || var.empty()) return false;
        // Dot syntax: the first name through the scope chain, the rest as members. Each
        // scope that has the first name is tried in turn until one leads to an object; else
        // the names are a path of clips from the target.
        if (prefix.find("..") != std::string_view::npos) return false;
        const size_t firstDot = prefix.find('.');
        std::string_view first = prefix.substr(0, firstDot);
        auto walk = [&](Value cur) -> Object* {
            if (!cur.IsObject()) return nullptr;
            size_t start = firstDot == std::string_view::npos ? prefix.size() + 1 : firstDot + 1;
            while (start <= prefix.size()) {
                size_t next = prefix.find('.', start);
                if (next == std::string_view::npos) next = prefix.size();
                cur = vm.GetMember(cur, prefix.substr(start, next - start));
                if (!cur.IsObject()) return nullptr;
                start = next + 1;
            }
            return cur.AsObject();
        };
        Value found;
        if (IsSpecial(first, found)) {
            holder = walk(found);
            if (!holder) holder = ResolveClipPath(vm, TargetClip(), prefix);
            return holder != nullptr;
        }
        // The first scope whose path holds the variable; else the first whose path leads
        // to an object.
        Object* fallback = nullptr;
        auto consider = [&](Object* o) -> bool {
            if (!o || !o->TryGetFor(vm, first, Value(o), found)) return false;
            Object* h = walk(found);
            if (!h) return false;
            if (!fallback) fallback = h;
            if (forWrite || h->Has(vm, var)) {
                holder = h;
                return true;
            }
            return false;
        };
        for (Scope* s = a.Chain.get(); s; s = s->Parent.get())
            if (consider(LinkObject(s))) return true;
        if (consider(vm.Global)) return true;
        if (!fallback) fallback = ResolveClipPath(vm, TargetClip(), prefix);
        holder = fallback;
        return holder != nullptr;
    }

    bool HasPathSyntax(const std::string& name) {
        for (char c : name)
            if (c == ':' || c == '/' || c == '.') return true;
        return false;
    }

    [[gnu::noinline]] Value GetVariable(const std::string& name) {
        Value out;
        if (!HasPathSyntax(name)) {
            LookupPlain(name, out);
            return out;
        }
        // A whole path to a clip ("/a/b"); with a ':' or '.' it ends in a variable. A
        // variable whose name is such a path, as a plain name, comes first: that is the
        // name a slash path without either sets.
        if (name.find_first_of(":.") == std::string::npos) {
            if (LookupPlain(name, out)) return out;
            if (ClipObject* c = ResolveClipPath(vm, TargetClip(), name)) return Value(static_cast<Object*>(c));
        }
        Object* holder = nullptr;
        std::string var;
        if (!ResolvePath(name, holder, var)) {
            if (name.find_first_of(":/") == std::string::npos) LookupPlain(name, out);  // "a.b" may be a plain name
            return out;
        }
        if (var.empty()) return Value();  // "a:", "a/b.": no variable named
        return vm.GetMember(Value(holder), var);
    }

    [[gnu::noinline]] void SetVariable(const std::string& name, const Value& v) {
        if (name.size() == 4 && vm.SameName(name, "this")) {  // `this` can be assigned
            a.Self = v;
            return;
        }
        // A slash path without ':' or '.' names no variable on a clip: it is set as a
        // plain name.
        if (HasPathSyntax(name) && name.find_first_of(":.") != std::string::npos) {
            Object* holder = nullptr;
            std::string var;
            if (ResolvePath(name, holder, var, true)) {
                if (!var.empty()) holder->Set(vm, var, v);
                return;
            }
            if (name.find_first_of(":/") != std::string::npos) return;  // a path to nothing
        }
        for (Scope* s = a.Chain.get(); s; s = s->Parent.get()) {
            Object* o = LinkObject(s);
            if (!o) continue;
            if (!s->Parent) break;  // the outermost link (the timeline) takes what no one else has
            if (o->Holder(vm, name)) {
                o->Set(vm, name, v);
                return;
            }
        }
        if (Object* t = TargetClip() ? static_cast<Object*>(TargetClip()) : OutermostObject()) t->Set(vm, name, v);
    }

    Object* OutermostObject() {
        Scope* s = a.Chain.get();
        while (s && s->Parent) s = s->Parent.get();
        return s ? s->Target : nullptr;
    }

    [[gnu::noinline]] void DefineLocal(const std::string& name, const Value& v) {
        if (a.Locals)
            a.Locals->Define(vm, name, v, 0);
        else if (HasPathSyntax(name))
            SetVariable(name, v);
        else if (Object* t = TargetClip() ? static_cast<Object*>(TargetClip()) : OutermostObject())
            t->Set(vm, name, v);
    }

    // ---- arithmetic and comparison ----
    [[gnu::noinline]] Value Add2(const Value& x, const Value& y) {
        // The right operand converts first. An object left by valueOf converts again as
        // a string or a number (its valueOf runs a second time for the number).
        Value py = vm.ToPrimitive(y);
        Value px = vm.ToPrimitive(x);
        if (px.IsString() || py.IsString()) {
            Str sx = vm.ToString(px), sy = vm.ToString(py);
            vm.CheckString(sx.Size() + sy.Size());
            return Value(sx.Text() + sy.Text());
        }
        const double nx = vm.ToNumber(px);
        return Value(nx + vm.ToNumber(py));
    }

    // x < y as Less2 computes it: true, false, or undefined when a NaN is compared.
    // valueOf alone: comparisons do not fall back to toString.
    Value NumberHint(const Value& v) {
        Object* o = v.AsObject();
        if (!o || o->IsClip()) return v;
        Value r = vm.CallMethod(v, "valueOf", {});
        return r;
    }

    [[gnu::noinline]] Value Less(const Value& x, const Value& y, bool rightFirst = false) {
        Value px, py;
        if (rightFirst) {
            py = NumberHint(y);
            px = NumberHint(x);
        } else {
            px = NumberHint(x);
            py = NumberHint(y);
        }
        if (px.IsString() && py.IsString()) return Value(px.AsString() < py.AsString());
        // An object (not a clip) whose valueOf gives no primitive is not less than a
        // string, nor more; against anything else it compares as NaN.
        auto plainObject = [](const Value& v) { return v.IsObject() && !v.AsObject()->IsClip(); };
        if ((plainObject(px) && py.IsString()) || (plainObject(py) && px.IsString())) return Value(false);
        const double nx = px.IsObject() ? NAN : vm.ToNumber(px);
        const double ny = py.IsObject() ? NAN : vm.ToNumber(py);
        return NumberLess(nx, ny);
    }
    // x < y of two numbers: undefined when either is NaN.
    static Value NumberLess(double x, double y) { return std::isnan(x) || std::isnan(y) ? Value() : Value(x < y); }

    [[gnu::noinline]] bool Equals2(const Value& x, const Value& y) {
        using T = Value::Type;
        const T tx = x.GetType(), ty = y.GetType();
        if (tx == ty) {
            switch (tx) {
                case T::Undefined:
                case T::Null: return true;
                case T::Number:  // NaN equals NaN here
                    return x.AsNumber() == y.AsNumber() || (std::isnan(x.AsNumber()) && std::isnan(y.AsNumber()));
                case T::String: return x.AsString() == y.AsString();
                case T::Boolean: return x.AsBoolean() == y.AsBoolean();
                case T::Object: {
                    if (x.AsObject() == y.AsObject()) return true;
                    // Version 5 compares two objects by their primitive values.
                    if (a.Version >= 6) return false;
                    Value px = NumberHint(x), py = NumberHint(y);
                    if (px.IsObject() && py.IsObject()) return px.AsObject() == py.AsObject();
                    return Equals2(px, py);
                }
            }
        }
        if (x.IsNullish() && y.IsNullish()) return true;
        // An object with neither valueOf nor toString (one without a prototype) becomes
        // undefined, so it equals null and undefined.
        if (x.IsNullish() || y.IsNullish()) {
            const Value& o = x.IsObject() ? x : y;
            if (!o.IsObject() || o.AsObject()->IsClip()) return false;
            for (const char* name : {"valueOf", "toString"}) {
                Object* f = o.AsObject()->Get(vm, name).AsObject();
                if (f && f->IsFunction()) return false;
            }
            return true;
        }
        if (tx == T::Number && ty == T::String) return x.AsNumber() == vm.ToNumber(y);
        if (tx == T::String && ty == T::Number) return vm.ToNumber(x) == y.AsNumber();
        if (tx == T::Boolean) return Equals2(Value(x.AsBoolean() ? 1.0 : 0.0), y);
        if (ty == T::Boolean) return Equals2(x, Value(y.AsBoolean() ? 1.0 : 0.0));
        if (tx == T::Object && ty != T::Object) {
            Value p = vm.ToPrimitive(x);
            if (p.IsObject()) return false;
            return Equals2(p, y);
        }
        if (ty == T::Object && tx != T::Object) {
            Value p = vm.ToPrimitive(y);
            if (p.IsObject()) return false;
            return Equals2(x, p);
        }
        return false;
    }

    bool StrictEquals(const Value& x, const Value& y) {
        if (x.GetType() != y.GetType()) return false;
        return Equals2(x, y);
    }

    // ---- calls ----
    [[gnu::noinline]] ArgList PopArgs() {
        double n = vm.ToNumber(Pop());
        size_t count = std::isfinite(n) && n > 0 ? static_cast<size_t>(n) : 0;
        count = std::min(count, vm.Stack().size() - base);
        ArgList args;
        args.reserve(count);
        for (size_t i = 0; i < count; ++i) args.push_back(Pop());
        return args;
    }

    [[gnu::noinline]] Value CallWithHome(const Value& fn, const Value& self, ArgList&& args, Object* home) {
        Object* f = fn.AsObject();
        if (!f || !f->IsFunction()) return Value();
        auto* func = static_cast<FunctionObject*>(f);
        if (func->Script) {
            Vm::DepthGuard guard(vm);
            return CallScriptHome(func, self, std::move(args), home);
        }
        return vm.Call(fn, self, args);
    }

    Value CallScriptHome(FunctionObject* fn, const Value& self, ArgList&& args, Object* home);

    [[gnu::noinline]] Value SuperValue(Object* home) {
        Object* selfObj = a.Self.AsObject();
        // A method found on the object itself has its prototype as home.
        Object* h = home && home != selfObj ? home : (selfObj ? selfObj->Proto() : nullptr);
        Object* above = h ? h->Proto() : nullptr;
        return Value(vm.New<SuperObject>(above, a.Self, h));
    }

    // ---- actions kept out of the loop's frame ----
    [[gnu::noinline]] void OpCallFunction() {
                Str name = vm.ToString(Pop());
                ArgList args = PopArgs();
                Value fn;
                Value self;
                const std::string& n = name.Text();
                if ((n.size() == 5 || !vm.CaseSensitive()) && vm.SameName(n, "super")) {
                    Value sup = SuperValue(Home);
                    auto* so = static_cast<SuperObject*>(sup.AsObject());
                    Value ctor = so->Home ? so->Home->Get(vm, "__constructor__") : Value();
                    Push(CallWithHome(ctor, a.Self, std::move(args), so->Home ? so->Home->Proto() : nullptr));
                    return;
                }
                bool found = false;
                if (!HasPathSyntax(n)) {
                    for (Scope* s = a.Chain.get(); s && !found; s = s->Parent.get()) {
                        Object* o = LinkObject(s);
                        if (o && o->TryGetFor(vm, n, Value(o), fn)) {
                            found = true;
                            if (o->IsClip() || (o != a.Locals && !s->Parent)) self = Value(o);
                        }
                    }
                    if (!found) found = vm.Global->TryGetFor(vm, n, Value(vm.Global), fn);
                } else {
                    // A path names the function and the object it is called on.
                    Object* holder = nullptr;
                    std::string var;
                    if (ResolvePath(n, holder, var) && holder) {
                        fn = vm.GetMember(Value(holder), var);
                        self = Value(holder);
                    }
                }
                if (self.IsUndefined()) self = Value(static_cast<Object*>(a.Base));
                if (!fn.AsObject() || !fn.AsObject()->IsFunction()) {
                    Push(Value());
                    return;
                }
                Push(CallWithHome(fn, self, std::move(args), nullptr));
                return;
    }

    [[gnu::noinline]] void OpCallMethod() {
                Value nameValue = Pop();
                Value obj = Pop();
                ArgList args = PopArgs();
                // No name (undefined, or one whose text is empty) calls the value itself.
                Str name = nameValue.IsUndefined() ? Str() : vm.ToString(nameValue);
                if (name.Text().empty()) {
                    if (Object* o = obj.AsObject(); o && dynamic_cast<SuperObject*>(o)) {
                        auto* so = static_cast<SuperObject*>(o);
                        Value ctor = so->Home ? so->Home->Get(vm, "__constructor__") : Value();
                        Push(CallWithHome(ctor, so->Self, std::move(args), so->Home ? so->Home->Proto() : nullptr));
                    } else {
                        Push(CallWithHome(obj, Value(), std::move(args), nullptr));
                    }
                    return;
                }
                if (Object* o = obj.AsObject(); o && dynamic_cast<SuperObject*>(o)) {
                    auto* so = static_cast<SuperObject*>(o);
                    Object* holder = so->Proto() ? so->Proto()->Holder(vm, name.Text()) : nullptr;
                    Value fn = holder ? holder->GetFor(vm, name.Text(), so->Self) : Value();
                    Push(CallWithHome(fn, so->Self, std::move(args), holder));
                    return;
                }
                Object* holder = nullptr;
                Value fn;
                if (Object* o = obj.AsObject()) {
                    holder = o->Holder(vm, name.Text());
                    if (!o->TryGetFor(vm, name.Text(), obj, fn)) fn = vm.Unresolved(o, name.Text(), obj);
                } else {
                    fn = vm.GetMember(obj, name.Text());
                }
                Push(CallWithHome(fn, obj, std::move(args), holder));
                return;
    }

    [[gnu::noinline]] void OpNewObject() {
                Str name = vm.ToString(Pop());
                ArgList args = PopArgs();
                Value ctor = GetVariable(name.Text());
                Push(vm.Construct(ctor, args));
                return;
    }

    [[gnu::noinline]] void OpNewMethod() {
                Value nameValue = Pop();
                Value obj = Pop();
                ArgList args = PopArgs();
                Value ctor = (nameValue.IsUndefined() || (nameValue.IsString() && nameValue.AsString().empty()))
                                 ? obj
                                 : vm.GetMember(obj, vm.ToString(nameValue).Text());
                Push(vm.Construct(ctor, args));
                return;
    }

    [[gnu::noinline]] void OpInitObject() {
                double n = vm.ToNumber(Pop());
                size_t count = std::isfinite(n) && n > 0 ? static_cast<size_t>(std::min(n, 1e9)) : 0;
                // More pairs than the stack holds make no object and take nothing off it.
                if (vm.Stack().size() < base + 2 * count) {
                    Push(Value());
                    return;
                }
                Object* o = vm.NewObject();
                std::vector<std::pair<Str, Value>> pairs;
                for (size_t i = 0; i < count && vm.Stack().size() >= base + 2; ++i) {
                    Value v = Pop();
                    Str name = vm.ToString(Pop());
                    pairs.emplace_back(std::move(name), std::move(v));
                }
                // Made in the order popped: the last written first.
                for (size_t i = 0; i < pairs.size(); ++i) o->Set(vm, pairs[i].first.Text(), pairs[i].second);
                Push(Value(o));
                return;
    }

    [[gnu::noinline]] void OpCloneSprite() {
                const double depth = vm.ToNumber(Pop());
                Str name = vm.ToString(Pop());
                Value source = Pop();
                ClipObject* c = ClipOf(source);
                if (c && std::isfinite(depth)) c->Duplicate(vm, name.Text(), static_cast<int>(depth));
                else if (auto* field = dynamic_cast<SelectableText*>(source.AsObject()); field && std::isfinite(depth))
                    field->DuplicateOnList(vm, name.Text(), static_cast<int64_t>(std::clamp(depth, -1e12, 1e12)));
                return;
    }

    [[gnu::noinline]] void OpGotoFrame2(Reader& r) {
                const uint8_t flags = r.U8();
                const uint16_t bias = (flags & 2) ? r.U16() : 0;
                const bool play = flags & 1;
                Value frame = Pop();
                ClipObject* c = TargetClip();
                if (!frame.IsNumber()) {  // a label (undefined and booleans as their text)
                    std::string text = vm.ToString(frame).Text();
                    if (size_t colon = text.rfind(':'); colon != std::string::npos) {
                        c = ResolveClipPath(vm, c, text.substr(0, colon));
                        text = text.substr(colon + 1);
                    }
                    if (c) c->GotoLabel(text, play, bias);  // the bias is added to the label's frame too
                } else if (c) {
                    // A frame number that is not whole goes nowhere; a whole one wraps to 32 bits.
                    const double n = vm.ToNumber(frame);
                    if (std::isfinite(n) && n == std::floor(n)) {
                        const double f = static_cast<double>(vm.ToInt32(frame)) + bias;
                        if (f >= 1) c->GotoFrame(static_cast<uint32_t>(std::min(f, 1e9)), play);
                    }
                }
                return;
    }

    // A property index as GetProperty and SetProperty take it; -1 for none (NaN, out of range).
    int PropertyIndex(const Value& v) {
        const double d = vm.ToNumber(v);
        return d >= 0 && d < static_cast<double>(kClipPropertyCount) ? static_cast<int>(d) : -1;
    }

    [[gnu::noinline]] void OpGetProperty() {
                const int index = PropertyIndex(Pop());
                Value target = Pop();
                ClipObject* c = ClipOf(target);
                Push(c && index >= 0 && index < kClipPropertyCount ? c->GetProperty(vm, index) : Value());
                return;
    }

    [[gnu::noinline]] void OpSetProperty() {
                Value v = Pop();
                const int index = PropertyIndex(Pop());
                Value target = Pop();
                ClipObject* c = ClipOf(target);
                if (c && index >= 0 && index < kClipPropertyCount) c->SetProperty(vm, index, v);
                return;
    }

    [[gnu::noinline]] void OpDelete2() {
                Str name = vm.ToString(Pop());
                bool done = false;
                if (HasPathSyntax(name.Text())) {
                    Object* holder = nullptr;
                    std::string var;
                    if (ResolvePath(name.Text(), holder, var)) done = holder->Delete(vm, var);
                    Push(Value(done));
                    return;
                }
                for (Scope* s = a.Chain.get(); s && !done; s = s->Parent.get()) {
                    Object* o = LinkObject(s);
                    if (o && o->HasOwn(vm, name.Text())) {
                        done = o->Delete(vm, name.Text());
                        break;
                    }
                }
                if (!done && vm.Global->HasOwn(vm, name.Text())) done = vm.Global->Delete(vm, name.Text());
                Push(Value(done));
                return;
    }

    [[gnu::noinline]] void OpExtends() {
                Value super = Pop();
                Value sub = Pop();
                Object* superObj = super.AsObject();
                Object* subObj = sub.AsObject();
                if (!superObj || !subObj) return;
                Object* proto = vm.New<Object>(superObj->Get(vm, "prototype").AsObject());
                proto->Define(vm, "__constructor__", super, kDontEnum);
                if (a.Version < 7) proto->Define(vm, "constructor", super, kDontEnum);
                subObj->Set(vm, "prototype", Value(proto));
                return;
    }

    [[gnu::noinline]] void OpImplements() {
                Value ctor = Pop();
                ArgList interfaces = PopArgs();
                Object* c = ctor.AsObject();
                Object* proto = c ? c->Get(vm, "prototype").AsObject() : nullptr;
                if (proto) {
                    proto->Interfaces.clear();
                    for (const Value& i : interfaces)
                        if (Object* io = i.AsObject()) proto->Interfaces.push_back(io);
                }
                return;
    }

    [[gnu::noinline]] std::optional<Exit> OpTry(Reader& r, size_t dataEnd, size_t start, size_t end, size_t& pc, size_t& next) {
                const uint8_t flags = r.U8();
                const uint16_t trySize = r.U16();
                const uint16_t catchSize = r.U16();
                const uint16_t finallySize = r.U16();
                std::string catchName;
                uint8_t catchRegister = 0;
                const bool inRegister = flags & 4;
                if (inRegister)
                    catchRegister = r.U8();
                else
                    catchName = ToUtf8(r.String(), a.Version);
                const size_t tryStart = dataEnd;
                const size_t catchStart = std::min(tryStart + trySize, a.End);
                const size_t finallyStart = std::min(catchStart + catchSize, a.End);
                const size_t after = std::min(finallyStart + ((flags & 2) ? finallySize : 0), a.End);
                const size_t stackBase = vm.Stack().size();
                size_t out = tryStart;
                Exit e = Exit::End;
                bool pendingThrow = false;
                Value thrown;
                bool aborted = false;
                ScriptAbort abort;
                try {
                    // A try block that ends without a throw keeps what it pushed.
                    e = Run(tryStart, catchStart, out);
                } catch (ScriptThrow& t) {
                    // A throw drops what the try block pushed (what it popped stays popped).
                    if (vm.Stack().size() > stackBase) vm.Stack().resize(stackBase);
                    if (flags & 1) {
                        if (inRegister) {
                            if (catchRegister < a.Registers.size()) a.Registers[catchRegister] = t.Thrown;
                        } else {
                            DefineLocal(catchName, t.Thrown);
                        }
                        try {
                            e = Run(catchStart, finallyStart, out);
                        } catch (ScriptThrow& t2) {
                            pendingThrow = true;
                            thrown = t2.Thrown;
                        }
                    } else {
                        pendingThrow = true;
                        thrown = t.Thrown;
                    }
                } catch (ScriptAbort& ab) {
                    aborted = true;
                    abort = ab;
                }
                if (aborted) throw abort;
                if ((flags & 2) && finallySize > 0) {
                    Value savedReturn = returned;
                    size_t fout = finallyStart;
                    Exit fe = Run(finallyStart, after, fout);
                    if (fe == Exit::Return) return fe;  // a return in finally wins
                    if (fe == Exit::Jump) {
                        pc = fout;
                        if (fout < start || fout > end) return Exit::Jump;
                        next = fout;
                        return std::nullopt;
                    }
                    returned = savedReturn;
                }
                if (pendingThrow) vm.Throw(thrown);
                if (e == Exit::Return) return e;
                if (e == Exit::Jump && (out < tryStart || out >= after)) {
                    if (out < start || out > end) {
                        pc = out;
                        return Exit::Jump;
                    }
                    next = out;
                } else {
                    next = after;
                }
                return std::nullopt;
        return std::nullopt;
    }

    [[gnu::noinline]] std::optional<Exit> OpWith(Reader& r, size_t dataEnd, size_t start, size_t end, size_t& pc, size_t& next) {
                const uint16_t size = r.U16();
                Value obj = Pop();
                const size_t bodyEnd = std::min(next + size, a.End);
                Object* o = vm.ToObject(obj);  // a primitive is boxed
                if (!o) {
                    next = bodyEnd;  // with(non-object) skips its body
                    return std::nullopt;
                }
                auto saved = a.Chain;
                auto link = std::make_shared<Scope>();
                link->Parent = saved;
                link->Target = o;
                a.Chain = link;
                size_t out = next;
                Exit e;
                try {
                    e = Run(next, bodyEnd, out);
                } catch (...) {
                    a.Chain = saved;
                    throw;
                }
                a.Chain = saved;
                if (e == Exit::Return) return e;
                if (e == Exit::Jump) {
                    if (out < start || out > end) {
                        pc = out;
                        return Exit::Jump;
                    }
                    next = out;
                } else if (e == Exit::End && out < bodyEnd) {
                    return Exit::End;  // a zero action or a fault inside the body
                } else {
                    next = bodyEnd;
                }
                return std::nullopt;
        return std::nullopt;
    }

    // ---- the loop ----
    Exit Run(size_t start, size_t end, size_t& pc);
    Object* Home = nullptr;
};

// Enumerates the names of an object and its prototypes, each once: the object's own
// first, each object's in the order they were made; the names are pushed in that order,
// so a loop pops the last first.
void PushEnumeration(Vm& vm, Machine& m, const Value& v) {
    m.Push(Value::Null());
    Object* o = v.AsObject();
    if (!o) return;
    std::vector<Str> names;
    int hops = 0;
    for (Object* p = o; p && hops < 256; p = p->Proto(), ++hops) {
        std::vector<Str> own;
        p->OwnKeys(vm, own);  // newest first
        for (size_t i = own.size(); i-- > 0;) {
            const Str& n = own[i];
            bool dup = false;
            for (const Str& s : names)
                if (vm.SameName(s.Text(), n.Text())) {
                    dup = true;
                    break;
                }
            if (!dup) names.push_back(n);
        }
    }
    for (const Str& n : names) m.Push(Value(n));
}

ScriptFunction* ReadFunction(Vm& vm, Machine& m, Reader& r, bool version2, size_t recordEnd, size_t& bodyStart,
                             std::shared_ptr<ScriptFunction>& out) {
    auto f = std::make_shared<ScriptFunction>();
    f->Name = Str(ToUtf8(r.String(), m.a.Version));
    const uint16_t count = r.U16();
    f->Version2 = version2;
    if (version2) {
        f->RegisterCount = r.U8();
        f->Flags = r.U16();
        for (uint16_t i = 0; i < count; ++i) {
            ScriptFunction::Param p;
            p.Register = r.U8();
            p.Name = Str(ToUtf8(r.String(), m.a.Version));
            f->Params.push_back(std::move(p));
        }
    } else {
        for (uint16_t i = 0; i < count; ++i) f->Params.push_back({Str(ToUtf8(r.String(), m.a.Version)), 0});
    }
    const uint16_t size = r.U16();
    if (r.Pos() != recordEnd) throw BadCode{};
    bodyStart = recordEnd;
    f->Body = m.a.Body;
    f->Start = recordEnd;
    f->Length = std::min<size_t>(size, m.a.End - std::min(recordEnd, m.a.End));
    f->Captured = m.a.Chain;
    f->Pool = m.a.Pool;
    f->Base = m.a.Base;
    out = f;
    return f.get();
}

Exit Machine::Run(size_t start, size_t end, size_t& pc) {
    const uint8_t* code = a.Body->Bytes.data();
    pc = start;
    while (pc < end) {
        vm.CountActions(1);
        const uint8_t op = code[pc];
        size_t next = pc + 1;
        size_t dataStart = next;
        size_t dataEnd = next;
        if (op == 0) return Exit::End;
        if (op >= 0x80) {
            if (pc + 3 > end) return Exit::End;
            const size_t len = code[pc + 1] | (code[pc + 2] << 8);
            dataStart = pc + 3;
            dataEnd = dataStart + len;
            if (dataEnd > a.End) return Exit::End;  // a record past the block: the block ends
            next = dataEnd;
        }
        Reader r(code, dataEnd, dataStart);
        switch (op) {
            // ---- timeline actions ----
            case 0x04:  // NextFrame
                if (ClipObject* c = TargetClip()) c->NextFrame();
                break;
            case 0x05:
                if (ClipObject* c = TargetClip()) c->PrevFrame();
                break;
            case 0x06:
                if (ClipObject* c = TargetClip()) c->SetPlaying(true);
                break;
            case 0x07:
                if (ClipObject* c = TargetClip()) c->SetPlaying(false);
                break;
            case 0x08:  // ToggleQuality
            case 0x09:  // StopSounds
                break;
            case 0x81: {  // GotoFrame
                const uint16_t f = r.U16();
                if (ClipObject* c = TargetClip()) c->GotoFrame(uint32_t{f} + 1, false);  // and stops there
                break;
            }
            case 0x83: {  // GetURL
                std::string url = r.String();
                std::string target = r.String();
                vm.GetHost().GetUrl(TargetClip(), url, target, 0);
                break;
            }
            case 0x8A: {  // WaitForFrame: every frame is loaded
                r.U16();
                r.U8();
                break;
            }
            case 0x8B: {  // SetTarget
                std::string path = ToUtf8(r.String(), a.Version);
                a.Target = path.empty() ? a.Base : ResolveClipPath(vm, a.Base, path, false);
                break;
            }
            case 0x8C: {  // GotoLabel
                std::string label = ToUtf8(r.String(), a.Version);
                if (ClipObject* c = TargetClip()) c->GotoLabel(label, false);  // and stops there
                break;
            }
            // ---- the stack machine ----
            case 0x96: {  // Push
                while (!r.AtEnd()) {
                    const uint8_t type = r.U8();
                    switch (type) {
                        case 0: Push(Value(ToUtf8(r.String(), a.Version))); break;
                        case 1: Push(Value(r.F32())); break;
                        case 2: Push(Value::Null()); break;
                        case 3: Push(Value()); break;
                        case 4: {
                            const uint8_t reg = r.U8();
                            Push(reg < a.Registers.size() ? a.Registers[reg] : Value());
                            break;
                        }
                        case 5: Push(Value(r.U8() != 0)); break;
                        case 6: Push(Value(r.F64())); break;
                        case 7: Push(Value(static_cast<double>(static_cast<int32_t>(r.U32())))); break;
                        case 8:
                        case 9: {
                            const size_t i = type == 8 ? r.U8() : r.U16();
                            if (a.Pool && i < a.Pool->size())
                                Push((*a.Pool)[i]);
                            else
                                Push(Value());
                            break;
                        }
                        default: throw BadCode{};
                    }
                }
                break;
            }
            case 0x17: Pop(); break;
            case 0x0A: {  // Add
                double x, y;
                PopNumbers(x, y);
                Push(Value(x + y));
                break;
            }
            case 0x0B: {
                double x, y;
                PopNumbers(x, y);
                Push(Value(x - y));
                break;
            }
            case 0x0C: {
                double x, y;
                PopNumbers(x, y);
                Push(Value(x * y));
                break;
            }
            case 0x0D: {  // Divide
                double x, y;
                PopNumbers(x, y);
                if (y == 0 && a.Version < 5)
                    Push(Value("#ERROR#"));
                else
                    Push(Value(x / y));
                break;
            }
            case 0x0E: {  // Equals (numbers); the right operand converts first
                Value yv = Pop(), xv = Pop();
                const double y = vm.ToNumber(yv);
                const double x = vm.ToNumber(xv);
                Push(Bool(x == y));
                break;
            }
            case 0x0F: {  // Less (numbers)
                double x, y;
                PopNumbers(x, y);
                Push(Bool(x < y));
                break;
            }
            case 0x10: {  // And
                Value yv = Pop(), xv = Pop();
                bool x = vm.ToBoolean(xv);
                bool y = vm.ToBoolean(yv);
                Push(Bool(x && y));
                break;
            }
            case 0x11: {
                Value yv = Pop(), xv = Pop();
                bool x = vm.ToBoolean(xv);
                bool y = vm.ToBoolean(yv);
                Push(Bool(x || y));
                break;
            }
            case 0x12: Push(Bool(!vm.ToBoolean(Pop()))); break;
            case 0x13: {  // StringEquals
                Value yv = Pop(), xv = Pop();
                Str x = vm.ToString(xv);
                Str y = vm.ToString(yv);
                Push(Bool(x.Text() == y.Text()));
                break;
            }
            case 0x14:    // StringLength
            case 0x31: {  // MBStringLength
                Str s = vm.ToString(Pop());
                Push(vm.GetMember(Value(s), "length"));
                break;
            }
            case 0x15:    // StringExtract
            case 0x35: {  // MBStringExtract
                double count = vm.ToInteger(Pop());
                double index = vm.ToInteger(Pop());
                Str s = vm.ToString(Pop());
                // 1-based index, in characters
                std::vector<size_t> starts;
                const std::string& t = s.Text();
                for (size_t i = 0; i < t.size(); ++i)
                    if ((static_cast<unsigned char>(t[i]) & 0xC0) != 0x80) starts.push_back(i);
                double from = std::max(index - 1, 0.0);
                double n = starts.size();
                if (from > n) from = n;
                double len = count < 0 ? n - from : std::min(count, n - from);
                size_t b = from < n ? starts[static_cast<size_t>(from)] : t.size();
                size_t e = from + len < n ? starts[static_cast<size_t>(from + len)] : t.size();
                Push(Value(t.substr(b, e - b)));
                break;
            }
            case 0x29: {  // StringLess
                Value yv = Pop(), xv = Pop();
                Str x = vm.ToString(xv);
                Str y = vm.ToString(yv);
                Push(Bool(x.Text() < y.Text()));
                break;
            }
            case 0x68: {  // StringGreater
                Value yv = Pop(), xv = Pop();
                Str x = vm.ToString(xv);
                Str y = vm.ToString(yv);
                Push(Value(x.Text() > y.Text()));
                break;
            }
            case 0x21: {  // StringAdd
                Value yv = Pop(), xv = Pop();
                Str x = vm.ToString(xv);
                Str y = vm.ToString(yv);
                vm.CheckString(x.Size() + y.Size());
                Push(Value(x.Text() + y.Text()));
                break;
            }
            case 0x18:  // ToInteger: as a 32-bit integer
                Push(Value(static_cast<double>(vm.ToInt32(Pop()))));
                break;
            case 0x32:    // CharToAscii
            case 0x36: {  // MBCharToAscii
                Str s = vm.ToString(Pop());
                const std::string& t = s.Text();
                if (t.empty()) {
                    Push(Value(op == 0x32 && a.Version < 6 ? 0.0 : NAN));
                    break;
                }
                uint32_t c = static_cast<unsigned char>(t[0]);
                if (c >= 0xC0) {
                    int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : 1;
                    c &= 0x3F >> more;
                    for (int i = 1; i <= more && static_cast<size_t>(i) < t.size(); ++i)
                        c = (c << 6) | (static_cast<unsigned char>(t[i]) & 0x3F);
                }
                Push(Value(static_cast<double>(c)));
                break;
            }
            case 0x33:    // AsciiToChar
            case 0x37: {  // MBAsciiToChar
                uint32_t c = static_cast<uint32_t>(vm.ToInt32(Pop())) & (op == 0x33 ? 0xFF : 0x1FFFFF);
                if (c > 0x10FFFF) c = 0xFFFD;
                std::string s;
                if (c != 0) kv::AppendUtf8(s, c);
                Push(Value(s));
                break;
            }
            case 0x1C: {  // GetVariable
                Value name = Pop();
                Push(GetVariable(name.IsString() ? name.AsString() : vm.ToString(name).Text()));
                break;
            }
            case 0x1D: {  // SetVariable
                Value v = Pop();
                Str name = vm.ToString(Pop());
                SetVariable(name.Text(), v);
                break;
            }
            case 0x20: {  // SetTarget2
                Value t = Pop();
                if (Object* o = t.AsObject(); o && o->IsClip()) {
                    a.Target = static_cast<ClipObject*>(o);
                } else if (t.IsUndefined()) {
                    a.Target = a.Base;  // as an empty path
                } else {
                    Str path = vm.ToString(t);
                    a.Target = path.Empty_() ? a.Base : ResolveClipPath(vm, a.Base, path.Text(), false);
                }
                break;
            }
            case 0x22: {  // GetProperty
                OpGetProperty();
                break;
            }
            case 0x23: {  // SetProperty
                OpSetProperty();
                break;
            }
            case 0x24: {  // CloneSprite
                OpCloneSprite();
                break;
            }
            case 0x25: {  // RemoveSprite
                Value target = Pop();
                ClipObject* c = ClipOf(target);
                if (c) c->RemoveClip(vm);
                else if (auto* field = dynamic_cast<SelectableText*>(target.AsObject())) field->RemoveFromList(vm);
                break;
            }
            case 0x26: {  // Trace
                Value v = Pop();
                vm.GetHost().Trace(v.IsUndefined() ? std::string("undefined") : vm.ToString(v).Text());
                break;
            }
            case 0x27: {  // StartDrag
                Pop();
                Pop();
                if (vm.ToBoolean(Pop())) {
                    Pop();
                    Pop();
                    Pop();
                    Pop();
                }
                break;
            }
            case 0x28: break;  // EndDrag
            case 0x30: {       // RandomNumber
                const double max = vm.ToInteger(Pop());
                double r = 0;
                if (max > 0) {
                    Value m = vm.CallMethod(vm.Global->Get(vm, "Math"), "random", {});
                    r = std::floor(vm.ToNumber(m) * max);
                }
                Push(Value(r));
                break;
            }
            case 0x34: Push(Value(std::floor(vm.GetHost().Timer()))); break;  // GetTime
            case 0x99: {  // Jump
                const int16_t offset = static_cast<int16_t>(r.U16());
                const int64_t target = static_cast<int64_t>(next) + offset;
                if (target < static_cast<int64_t>(a.Start) || target > static_cast<int64_t>(a.End)) return Exit::End;
                next = static_cast<size_t>(target);
                if (next < start || next > end) {
                    pc = next;
                    return Exit::Jump;
                }
                break;
            }
            case 0x9D: {  // If
                const int16_t offset = static_cast<int16_t>(r.U16());
                if (vm.ToBoolean(Pop())) {
                    const int64_t target = static_cast<int64_t>(next) + offset;
                    if (target < static_cast<int64_t>(a.Start) || target > static_cast<int64_t>(a.End))
                        return Exit::End;
                    next = static_cast<size_t>(target);
                    if (next < start || next > end) {
                        pc = next;
                        return Exit::Jump;
                    }
                }
                break;
            }
            case 0x9A: {  // GetURL2
                const uint8_t flags = r.U8();
                Str target = vm.ToString(Pop());
                Str url = vm.ToString(Pop());
                vm.GetHost().GetUrl(TargetClip(), url.Text(), target.Text(), flags);
                break;
            }
            case 0x9E: {  // Call: runs a frame's actions
                Value frame = Pop();
                (void)frame;
                vm.ReportOnce("the movie calls a frame's actions (call), which the player does not run");
                break;
            }
            case 0x9F: {  // GotoFrame2
                OpGotoFrame2(r);
                break;
            }
            case 0x8D: {  // WaitForFrame2
                r.U8();
                Pop();
                break;
            }
            // ---- SWF 5 ----
            case 0x3A: {  // Delete
                Str name = vm.ToString(Pop());
                Value obj = Pop();
                Object* o = obj.AsObject();
                Push(Value(o ? o->Delete(vm, name.Text()) : false));
                break;
            }
            case 0x3B: {  // Delete2
                OpDelete2();
                break;
            }
            case 0x3C: {  // DefineLocal
                Value v = Pop();
                Str name = vm.ToString(Pop());
                DefineLocal(name.Text(), v);
                break;
            }
            case 0x41: {  // DefineLocal2
                Str name = vm.ToString(Pop());
                if (a.Locals) {
                    if (!a.Locals->HasOwn(vm, name.Text())) a.Locals->Define(vm, name.Text(), Value(), 0);
                } else if (Object* holder = nullptr; HasPathSyntax(name.Text())) {
                    // "/:x", "_root.x": declared where the path leads
                    std::string var;
                    if (ResolvePath(name.Text(), holder, var, true) && holder && !var.empty() && !holder->HasOwn(vm, var))
                        holder->Set(vm, var, Value());
                } else if (Object* t = TargetClip()) {
                    if (!t->HasOwn(vm, name.Text())) t->Set(vm, name.Text(), Value());
                }
                break;
            }
            case 0x3D: {  // CallFunction
                OpCallFunction();
                break;
            }
            case 0x52: {  // CallMethod
                OpCallMethod();
                break;
            }
            case 0x3E:  // Return
                returned = Pop();
                return Exit::Return;
            case 0x3F: {  // Modulo
                double x, y;
                PopNumbers(x, y);
                Push(Value(Modulo(x, y)));
                break;
            }
            case 0x40: {  // NewObject
                OpNewObject();
                break;
            }
            case 0x53: {  // NewMethod
                OpNewMethod();
                break;
            }
            case 0x42: {  // InitArray
                ArgList items = PopArgs();
                Push(Value(vm.NewArray(items.TakeVector())));
                break;
            }
            case 0x43: {  // InitObject
                OpInitObject();
                break;
            }
            case 0x44: Push(Value(vm.TypeOf(Pop()))); break;  // TypeOf
            case 0x45: {                                        // TargetPath
                Value v = Pop();
                Object* o = v.AsObject();
                if (o && o->IsClip())
                    Push(Value(static_cast<ClipObject*>(o)->DotPath()));
                else
                    Push(Value());
                break;
            }
            case 0x46: {  // Enumerate
                Str name = vm.ToString(Pop());
                PushEnumeration(vm, *this, GetVariable(name.Text()));
                break;
            }
            case 0x55: PushEnumeration(vm, *this, Pop()); break;  // Enumerate2
            case 0x47: {                                           // Add2
                Value y = Pop(), x = Pop();
                if (x.IsNumber() && y.IsNumber())
                    Push(Value(x.AsNumber() + y.AsNumber()));
                else
                    Push(Add2(x, y));
                break;
            }
            case 0x48: {  // Less2
                Value y = Pop(), x = Pop();
                Push(x.IsNumber() && y.IsNumber() ? NumberLess(x.AsNumber(), y.AsNumber()) : Less(x, y));
                break;
            }
            case 0x67: {  // Greater
                Value y = Pop(), x = Pop();
                Push(Less(y, x, true));
                break;
            }
            case 0x49: {  // Equals2
                Value y = Pop(), x = Pop();
                Push(Value(Equals2(x, y)));
                break;
            }
            case 0x66: {  // StrictEquals
                Value y = Pop(), x = Pop();
                Push(Value(StrictEquals(x, y)));
                break;
            }
            case 0x4A: Push(Value(vm.ToNumber(Pop()))); break;
            case 0x4B: Push(Value(vm.ToString(Pop()))); break;
            case 0x4C: {  // PushDuplicate
                Value v = vm.Stack().size() > base ? vm.Stack().back() : Value();
                Push(v);
                break;
            }
            case 0x4D: {  // StackSwap
                Value y = Pop(), x = Pop();
                Push(y);
                Push(x);
                break;
            }
            case 0x4E: {  // GetMember
                Value name = Pop();
                Value obj = Pop();
                if (name.IsNumber() && obj.AsObject()) {
                    if (auto* arr = dynamic_cast<ArrayObject*>(obj.AsObject())) {
                        const double d = name.AsNumber();
                        // (an addProperty on the array may stand in for an element)
                        if (d >= 0 && d < static_cast<double>(arr->Elements.size()) && d == std::floor(d) &&
                            arr->Properties().empty() && !arr->IsHole(static_cast<size_t>(d))) {
                            Push(arr->Elements[static_cast<size_t>(d)]);
                            break;
                        }
                    }
                }
                Str n = vm.ToString(name);
                Push(vm.GetMember(obj, n.Text()));
                break;
            }
            case 0x4F: {  // SetMember
                Value v = Pop();
                Str name = vm.ToString(Pop());
                Value obj = Pop();
                vm.SetMember(obj, name.Text(), v);
                break;
            }
            case 0x50: Push(Value(vm.ToNumber(Pop()) + 1)); break;  // Increment
            case 0x51: Push(Value(vm.ToNumber(Pop()) - 1)); break;  // Decrement
            case 0x60:
            case 0x61:
            case 0x62: {
                Value yv = Pop(), xv = Pop();
                int32_t x = vm.ToInt32(xv);
                int32_t y = vm.ToInt32(yv);
                Push(Value(static_cast<double>(op == 0x60 ? (x & y) : op == 0x61 ? (x | y) : (x ^ y))));
                break;
            }
            case 0x63:
            case 0x64:
            case 0x65: {
                const uint32_t count = vm.ToUint32(Pop()) & 31;
                Value xv = Pop();
                if (op == 0x63) {
                    Push(Value(static_cast<double>(static_cast<int32_t>(vm.ToUint32(xv) << count))));
                } else if (op == 0x64) {
                    Push(Value(static_cast<double>(vm.ToInt32(xv) >> count)));
                } else {
                    Push(Value(static_cast<double>(vm.ToUint32(xv) >> count)));
                }
                break;
            }
            case 0x87: {  // StoreRegister
                const uint8_t reg = r.U8();
                if (reg < a.Registers.size()) a.Registers[reg] = vm.Stack().size() > base ? vm.Stack().back() : Value();
                break;
            }
            case 0x88: {  // ConstantPool
                const uint16_t count = r.U16();
                auto pool = std::make_shared<std::vector<Value>>();
                pool->reserve(count);
                for (uint16_t i = 0; i < count && !r.AtEnd(); ++i) pool->push_back(Value(ToUtf8(r.String(), a.Version)));
                a.Pool = std::move(pool);
                break;
            }
            case 0x94: {  // With
                if (auto e = OpWith(r, dataEnd, start, end, pc, next)) return *e;
                break;
            }
            case 0x9B:    // DefineFunction
            case 0x8E: {  // DefineFunction2
                std::shared_ptr<ScriptFunction> f;
                size_t bodyStart = 0;
                ReadFunction(vm, *this, r, op == 0x8E, dataEnd, bodyStart, f);
                FunctionObject* fn = vm.New<FunctionObject>(vm.Protos.Function);
                fn->Script = f;
                Object* proto = vm.NewObject();
                proto->Define(vm, "constructor", Value(fn), kDontEnum);
                fn->Define(vm, "prototype", Value(proto), kDontEnum);
                next = bodyStart + f->Length;
                if (f->Name.Empty_())
                    Push(Value(fn));
                else
                    DefineLocal(f->Name.Text(), Value(fn));
                break;
            }
            // ---- SWF 6 and 7 ----
            case 0x54: {  // InstanceOf
                Value ctor = Pop();
                Value obj = Pop();
                Push(Value(vm.InstanceOf(obj, ctor.AsObject())));
                break;
            }
            case 0x69: {  // Extends
                OpExtends();
                break;
            }
            case 0x2B: {  // CastOp
                Value obj = Pop();
                Value ctor = Pop();
                Push(vm.InstanceOf(obj, ctor.AsObject()) ? obj : Value::Null());
                break;
            }
            case 0x2C: {  // ImplementsOp
                OpImplements();
                break;
            }
            case 0x2A: {  // Throw
                Value v = Pop();
                vm.Throw(v);
            }
            case 0x8F: {  // Try
                if (auto e = OpTry(r, dataEnd, start, end, pc, next)) return *e;
                break;
            }
            default:
                if (op < 0x80 || op == 0x8F) break;
                break;  // unknown actions with a body are skipped
        }
        pc = next;
    }
    return Exit::End;
}

Value Machine::CallScriptHome(FunctionObject* fn, const Value& self, ArgList&& args, Object* home) {
    ScriptFunction& f = *fn->Script;
    if (f.DefinesFunctions < 0) f.DefinesFunctions = BodyDefinesFunctions(f.Body->Bytes, f.Start, f.Start + f.Length) ? 1 : 0;
    // Objects are not collected while a script runs, so the function, and with it its
    // code, pool and captured scope, outlives the call: the call may borrow them rather
    // than share them, unless a function defined in the body keeps them.
    auto borrow = [&](const auto& owned) {
        using Ptr = std::decay_t<decltype(owned)>;
        return f.DefinesFunctions ? owned : Ptr(Ptr(), owned.get());
    };
    Activation call;
    call.Body = borrow(f.Body);
    call.Start = f.Start;
    call.End = f.Start + f.Length;
    call.Pool = borrow(f.Pool);
    call.Version = f.Body->Version;
    call.Base = f.Base;
    call.Target = f.Base;
    call.Callee = fn;
    const uint16_t fl = f.Version2 ? f.Flags : 0;
    const bool suppressArguments = fl & 0x08, preloadArguments = fl & 0x04;
    // A call whose body defines no function cannot leak its variables: they live as long
    // as the call and are never the collector's.
    struct Lease {
        ActivationObject* Owned = nullptr;
        ~Lease() {
            if (Owned) spareActivations.Give(Owned);
        }
    } lease;
    ActivationObject* locals;
    const bool argumentsVariable = !f.Version2 || (!suppressArguments && !preloadArguments);
    if (f.DefinesFunctions) {
        locals = vm.New<ActivationObject>(std::move(args), fn, a.Callee, argumentsVariable);
    } else {
        locals = lease.Owned = spareActivations.Take(std::move(args), fn, a.Callee, argumentsVariable);
    }
    const ArgList& passed = locals->Args;
    call.Locals = locals;
    // The call's own link of the scope chain: on the stack unless a function defined in
    // the body may capture it.
    Scope ownLink;
    std::shared_ptr<Scope> link =
        f.DefinesFunctions ? std::make_shared<Scope>() : std::shared_ptr<Scope>(std::shared_ptr<Scope>(), &ownLink);
    // Movies before version 6 have no closures: a function sees its locals and the
    // timeline it was defined on.
    if (call.Version >= 6) {
        link->Parent = borrow(f.Captured);
    } else {
        // ... and a function called on a clip works on that clip's timeline.
        auto timeline = std::make_shared<Scope>();
        ClipObject* on = self.AsObject() && self.AsObject()->IsClip() ? static_cast<ClipObject*>(self.AsObject()) : f.Base;
        timeline->Target = on;
        call.Base = call.Target = on;
        link->Parent = timeline;
    }
    link->Target = locals;
    call.Chain = link;
    call.Self = self;

    if (!f.Version2) {
        call.Registers.resize(4);
        for (size_t i = 0; i < f.Params.size(); ++i)
            locals->DefineShared(vm, f.Params[i].Name, i < passed.size() ? passed[i] : Value(), 0);
    } else {
        call.Registers.resize(std::max<size_t>(f.RegisterCount, 1));
        size_t reg = 1;
        auto preload = [&](Value v) {
            if (reg < call.Registers.size()) call.Registers[reg] = std::move(v);
            ++reg;
        };
        // The flags as stored: the first byte holds parent, root, suppress super, super,
        // suppress arguments, arguments, suppress this, this (high bit first); the second
        // byte's low bit is global.
        const bool preloadParent = fl & 0x80, preloadRoot = fl & 0x40, suppressSuper = fl & 0x20,
                   preloadSuper = fl & 0x10, suppressThis = fl & 0x02, preloadThis = fl & 0x01,
                   preloadGlobal = fl & 0x100;
        Machine inner{vm, call};
        // Suppressing `this` or `super` wins over preloading it: the register stays empty.
        if (preloadThis) preload(suppressThis ? Value() : call.Self);
        if (preloadArguments) preload(Value(locals->ArgumentsArray(vm)));
        if (preloadSuper) preload(suppressSuper ? Value() : inner.SuperValue(home));
        if (preloadRoot) preload(f.Base ? Value(static_cast<Object*>(f.Base->RootClip())) : Value());
        if (preloadParent) {
            // A timeline with no parent fills no register: the next preload takes it.
            if (ClipObject* p = f.Base ? f.Base->ParentClip() : nullptr) preload(Value(static_cast<Object*>(p)));
        }
        if (preloadGlobal) preload(Value(vm.Global));
        call.ThisHidden = preloadThis || suppressThis;
        call.SuperHidden = preloadSuper || suppressSuper;
        for (size_t i = 0; i < f.Params.size(); ++i) {
            Value v = i < passed.size() ? passed[i] : Value();
            const uint8_t r = f.Params[i].Register;
            if (r != 0 && r < call.Registers.size())
                call.Registers[r] = v;
            else
                locals->DefineShared(vm, f.Params[i].Name, v, 0);
        }
    }
    RunningBlock running(vm, call);
    Machine inner{vm, call};
    inner.Home = home;
    inner.base = vm.Stack().size();
    size_t pc = 0;
    Exit e;
    try {
        e = inner.Run(call.Start, call.End, pc);
    } catch (const BadCode&) {
        e = Exit::End;  // a malformed record ends the function
    } catch (...) {
        vm.Stack().resize(inner.base);
        throw;
    }
    vm.Stack().resize(inner.base);
    (void)e;
    return inner.returned;
}

}  // namespace

Value Execute(Vm& vm, Activation& a) {
    RunningBlock running(vm, a);
    Machine m{vm, a};
    m.base = vm.Stack().size();
    size_t pc = a.Start;
    try {
        for (;;) {
            Exit e = m.Run(pc, a.End, pc);
            if (e == Exit::Jump && pc >= a.Start && pc < a.End) continue;
            break;
        }
    } catch (const BadCode&) {
        // A malformed record ends the block; what ran before it stands.
    }
    vm.Stack().resize(m.base);
    return m.returned;
}

Value CallScript(Vm& vm, Object* function, const Value& self, const Value* args, size_t count, Object* caller) {
    Activation outer;
    outer.Version = vm.Version();
    Machine m{vm, outer};
    m.base = vm.Stack().size();
    ArgList list(std::span<const Value>(args, count));
    try {
        return m.CallScriptHome(static_cast<FunctionObject*>(function), self, std::move(list), nullptr);
    } catch (const BadCode&) {
        return Value();
    }
}

}  // namespace kv::script
