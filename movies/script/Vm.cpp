#include "movies/script/Vm.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/Error.h"
#include "common/Text.h"
#include "movies/script/Clip.h"
#include "movies/script/Heap.h"
#include "movies/script/Interpreter.h"

namespace kv::script {

namespace {
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }
}  // namespace

Vm::Vm(int version, Host& host) : version_(version), host_(host), heap_(std::make_unique<Heap>()) {
    stack_.reserve(1024);
    InstallObjectAndFunction(*this);
    InstallNumberBooleanMath(*this);
    InstallString(*this);
    InstallArray(*this);
    InstallGlobalFunctions(*this);
    InstallError(*this);
    InstallBroadcaster(*this);
    InstallDate(*this);
    InstallXml(*this);
    InstallLoadVars(*this);
    InstallSystem(*this);
    InstallMovieClip(*this);
    InstallGeom(*this);
    InstallExternalInterface(*this);  // into the flash package InstallGeom made
    InstallLoader(*this);
    InstallContextMenu(*this);
    InstallSound(*this);
    BeginRun();
}

Vm::~Vm() = default;

uint32_t FoldCodePoint(uint32_t c) {
    if (c >= 'A' && c <= 'Z') return c + 32;
    if (c < 0xC0) return c;
    if (c <= 0xDE && c != 0xD7) return c + 32;                          // Latin-1
    if (c >= 0x100 && c <= 0x17F && c != 0x130 && c != 0x131 && c != 0x138 && c != 0x149 && c != 0x17F) {
        const bool oddRange = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        return oddRange ? ((c & 1) ? c + 1 : c) : (c | 1);               // Latin Extended-A pairs
    }
    // The digraphs with capital, title-case and small forms (DŽ Dž dž, LJ, NJ, DZ).
    if (c >= 0x1C4 && c <= 0x1CC) return c - (c - 0x1C4) % 3 + 2;
    if (c >= 0x1F1 && c <= 0x1F3) return 0x1F3;
    if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 32;           // Greek
    if (c >= 0x410 && c <= 0x42F) return c + 32;                         // Cyrillic
    if (c >= 0x400 && c <= 0x40F) return c + 80;
    if (c >= 0x460 && c <= 0x4FF && c != 0x482 && !(c >= 0x483 && c <= 0x489)) return c | 1;
    return c;
}

namespace {
// The next code point of UTF-8 text (bytes that are not UTF-8 stand for themselves).
uint32_t NextCodePoint(std::string_view s, size_t& i) {
    const unsigned char c = static_cast<unsigned char>(s[i++]);
    if (c < 0xC0) return c;
    const int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : 1;
    uint32_t cp = c & (0x3F >> more);
    for (int k = 0; k < more && i < s.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
    return cp;
}
}  // namespace

std::string FoldName(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            out += Lower(static_cast<char>(c));
            ++i;
            continue;
        }
        kv::AppendUtf8(out, FoldCodePoint(NextCodePoint(s, i)));
    }
    return out;
}

bool Vm::SameName(std::string_view a, std::string_view b) const {
    if (CaseSensitive()) return a == b;
    size_t i = 0;
    const size_t n = std::min(a.size(), b.size());
    for (; i < n; ++i) {
        const unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 0x80 || y >= 0x80) break;
        if (Lower(static_cast<char>(x)) != Lower(static_cast<char>(y))) return false;
    }
    if (i == a.size() || i == b.size()) return a.size() == b.size();
    // Past plain ASCII: compare the folded code points.
    size_t ia = i, ib = i;
    while (ia < a.size() && ib < b.size())
        if (FoldCodePoint(NextCodePoint(a, ia)) != FoldCodePoint(NextCodePoint(b, ib))) return false;
    return ia == a.size() && ib == b.size();
}

void Vm::Adopt(Object* o) {
    heap_->Add(o);
    if (heap_->Size() > Limit.Objects) Abort("the movie made too many objects");
}

size_t Vm::LiveObjects() const { return heap_->Size(); }

Object* Vm::NewObject() { return New<Object>(Protos.Object); }

ArrayObject* Vm::NewArray(std::vector<Value> items) {
    CheckArray(items.size());
    ArrayObject* a = New<ArrayObject>(Protos.Array ? Protos.Array : Protos.Object);
    a->Elements = std::move(items);
    return a;
}

FunctionObject* Vm::NewNative(NativeFunction f) {
    FunctionObject* fn = New<FunctionObject>(Protos.Function);
    fn->Native = std::move(f);
    return fn;
}

FunctionObject* Vm::NewClass(NativeFunction call, Object* prototype) {
    FunctionObject* fn = NewNative(std::move(call));
    fn->Define(*this, "prototype", Value(prototype), kDontEnum | kDontDelete);
    prototype->Define(*this, "constructor", Value(fn), kDontEnum);
    prototype->Define(*this, "__constructor__", Value(fn), kDontEnum);
    return fn;
}

// ---- conversions ----------------------------------------------------------------------------

double Vm::NumberOf(const Value& v) {
    switch (v.GetType()) {
        case Value::Type::Undefined:
        case Value::Type::Null: return version_ >= 7 ? NAN : 0.0;
        case Value::Type::Boolean: return v.AsBoolean() ? 1.0 : 0.0;
        case Value::Type::Number: return v.AsNumber();
        case Value::Type::String: return StringToNumber(v.AsString(), version_);
        case Value::Type::Object: {
            Object* o = v.AsObject();
            if (o->IsClip()) return NAN;
            Value p = ToPrimitive(v, false);
            if (p.IsObject()) return NAN;
            return ToNumber(p);
        }
    }
    return NAN;
}

Str Vm::StringOf(const Value& v) {
    switch (v.GetType()) {
        case Value::Type::Undefined: return version_ >= 7 ? Str("undefined") : Str();
        case Value::Type::Null: return Str("null");
        case Value::Type::Boolean: return Str(v.AsBoolean() ? "true" : "false");
        case Value::Type::Number: return Str(NumberToString(v.AsNumber()));
        case Value::Type::String: return v.AsStr();
        case Value::Type::Object: {
            Object* o = v.AsObject();
            if (o->IsClip()) return Str(static_cast<ClipObject*>(o)->DotPath());
            // toString, when it gives a string; otherwise the object's kind.
            Value method = o->Get(*this, "toString");
            if (Object* f = method.AsObject(); f && f->IsFunction()) {
                Value r = Call(method, v, {});
                if (r.IsString()) return r.AsStr();
            }
            return Str(o->IsFunction() ? "[type Function]" : "[type Object]");
        }
    }
    return Str();
}

bool Vm::BooleanOf(const Value& v) {
    switch (v.GetType()) {
        case Value::Type::Undefined:
        case Value::Type::Null: return false;
        case Value::Type::Boolean: return v.AsBoolean();
        case Value::Type::Number: return v.AsNumber() != 0 && !std::isnan(v.AsNumber());
        case Value::Type::String: {
            if (version_ >= 7) return !v.AsString().empty();
            const double n = StringToNumber(v.AsString(), version_);
            return n != 0 && !std::isnan(n);
        }
        case Value::Type::Object: return true;
    }
    return false;
}

Value Vm::ToPrimitive(const Value& v, bool preferString) {
    Object* o = v.AsObject();
    if (!o) return v;
    if (o->IsClip()) return preferString ? Value(Str(static_cast<ClipObject*>(o)->DotPath())) : v;
    if (!preferString) {
        // valueOf alone: when it is no function the value is undefined; when it gives an
        // object the object stays (and converts as a string or NaN from there).
        Value method = o->Get(*this, "valueOf");
        Object* f = method.AsObject();
        if (!f || !f->IsFunction()) return Value();
        Value r = Call(method, v, {});
        return r.IsObject() ? v : r;
    }
    const char* order[2] = {"toString", "valueOf"};
    bool any = false;
    for (const char* name : order) {
        Value method = o->Get(*this, name);
        Object* f = method.AsObject();
        if (!f || !f->IsFunction()) continue;
        any = true;
        Value r = Call(method, v, {});
        if (!r.IsObject()) return r;
    }
    // An object with neither method (one without a prototype) gives undefined.
    return any ? v : Value();
}

Object* Vm::ToObject(const Value& v) {
    switch (v.GetType()) {
        case Value::Type::Undefined:
        case Value::Type::Null: return nullptr;
        case Value::Type::Boolean: return New<BoxedObject>(Protos.Boolean, v);
        case Value::Type::Number: return New<BoxedObject>(Protos.Number, v);
        case Value::Type::String: return New<BoxedObject>(Protos.String, v);
        case Value::Type::Object: return v.AsObject();
    }
    return nullptr;
}

int32_t Vm::ToInt32(const Value& v) {
    const double d = ToNumber(v);
    if (!std::isfinite(d)) return 0;
    const double t = std::trunc(d);
    const double m = std::fmod(t, 4294967296.0);
    uint32_t u = static_cast<uint32_t>(static_cast<int64_t>(m < 0 ? m + 4294967296.0 : m));
    return static_cast<int32_t>(u);
}

double Vm::ToInteger(const Value& v) {
    const double d = ToNumber(v);
    if (std::isnan(d)) return 0;
    if (!std::isfinite(d)) return d;
    return std::trunc(d);
}

const char* Vm::TypeOf(const Value& v) {
    switch (v.GetType()) {
        case Value::Type::Undefined: return "undefined";
        case Value::Type::Null: return "null";
        case Value::Type::Boolean: return "boolean";
        case Value::Type::Number: return "number";
        case Value::Type::String: return "string";
        case Value::Type::Object: return v.AsObject()->TypeOf();
    }
    return "undefined";
}

// ---- members and calls ------------------------------------------------------------------------

namespace {

double Utf16Length(const std::string& s) {
    double n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) n += c >= 0xF0 ? 2 : 1;
    return n;
}

}  // namespace

Value Vm::GetMember(const Value& target, std::string_view name) {
    switch (target.GetType()) {
        case Value::Type::Object: {
            Value out;
            if (target.AsObject()->TryGetFor(*this, name, target, out)) return out;
            return Unresolved(target.AsObject(), name, target);
        }
        case Value::Type::String:
            if (name == "length") return Value(Utf16Length(target.AsString()));
            return Protos.String ? Protos.String->GetFor(*this, name, target) : Value();
        case Value::Type::Number: return Protos.Number ? Protos.Number->GetFor(*this, name, target) : Value();
        case Value::Type::Boolean: return Protos.Boolean ? Protos.Boolean->GetFor(*this, name, target) : Value();
        default: return Value();
    }
}

Value Vm::Unresolved(Object* o, std::string_view name, const Value& self) {
    if (o->IsClip() || (name.size() == 9 && SameName(name, "__resolve"))) return Value();
    for (int hops = 0; o && hops < 256; o = o->Proto(), ++hops) {
        // The first __resolve that holds an object other than a clip answers: a function
        // is called, anything else gives undefined. Primitives and clips are passed over;
        // a getter made with addProperty is not run.
        Property* p = o->FindOwn(*this, "__resolve");
        if (!p) continue;
        if (p->Virtual) return Value();
        Object* fo = p->Data.AsObject();
        if (!fo || fo->IsClip()) continue;
        if (!fo->IsFunction()) return Value();
        const Value arg{Str(name)};
        return Call(p->Data, self, Args(&arg, 1));
    }
    return Value();
}

void Vm::SetMember(const Value& target, std::string_view name, const Value& v) {
    if (Object* o = target.AsObject()) o->Set(*this, name, v);
}

Vm::DepthGuard::DepthGuard(Vm& vm) : vm_(vm) {
    // The running block is the first level.
    if (vm.depth_ + 1 >= vm.Limit.CallDepth)
        vm.Abort(Format("a script recursed too deeply (%d levels)", vm.Limit.CallDepth));
    ++vm.depth_;
}

Value Vm::Call(const Value& function, const Value& self, Args args) {
    Object* f = function.AsObject();
    if (!f || !f->IsFunction()) return Value();
    auto* fn = static_cast<FunctionObject*>(f);
    DepthGuard guard(*this);
    if (fn->Script) return CallScript(*this, fn, self, args.data(), args.size(), nullptr);
    if (fn->Native) return fn->Native(*this, self, args);
    return Value();
}

Value Vm::CallMethod(const Value& target, std::string_view name, Args args) {
    Value m = GetMember(target, name);
    return Call(m, target, args);
}

Value Vm::Construct(const Value& function, Args args) {
    Object* f = function.AsObject();
    if (!f || !f->IsFunction()) return Value();
    auto* fn = static_cast<FunctionObject*>(f);
    Value protoValue = fn->Get(*this, "prototype");
    Object* proto = protoValue.AsObject();
    if (fn->NativeConstruct) {
        DepthGuard guard(*this);
        Object* made = fn->NativeConstruct(*this, proto ? proto : Protos.Object, args);
        return made ? Value(made) : Value();  // a constructor may refuse its arguments
    }
    Object* o = New<Object>(proto ? proto : Protos.Object);
    o->Define(*this, "__constructor__", Value(fn), kDontEnum);
    if (version_ < 7) o->Define(*this, "constructor", Value(fn), kDontEnum);
    Value self(o);
    Call(function, self, args);
    return self;
}

bool Vm::InstanceOf(const Value& v, Object* constructor) {
    Object* o = v.AsObject();
    if (!o || !constructor) return false;
    Object* proto = constructor->Get(*this, "prototype").AsObject();
    if (!proto) return false;
    int hops = 0;
    for (Object* p = o->Proto(); p && hops < 256; p = p->Proto(), ++hops) {
        if (p == proto) return true;
        if (!p->Interfaces.empty() && ImplementsInterface(p, constructor, proto, 0)) return true;
    }
    return false;
}

bool Vm::ImplementsInterface(Object* proto, Object* constructor, Object* wanted, int depth) {
    // An interface's prototype lists the interfaces it extends in turn.
    if (depth > 32) return false;
    for (Object* i : proto->Interfaces) {
        if (i == constructor) return true;
        Object* ip = i->Get(*this, "prototype").AsObject();
        if (!ip) continue;
        if (ip == wanted) return true;
        if (!ip->Interfaces.empty() && ImplementsInterface(ip, constructor, wanted, depth + 1)) return true;
    }
    return false;
}

void Vm::Throw(Value v) { throw ScriptThrow{std::move(v)}; }

void Vm::Abort(const std::string& why) { throw ScriptAbort{why}; }

void Vm::ThrowError(const std::string& message) {
    Value ctor = Global->Get(*this, "Error");
    Value args[1] = {Value(message)};
    Throw(Construct(ctor, args));
}

// ---- limits ----------------------------------------------------------------------------------

void Vm::BeginRun() {
    actions_ = 0;
    nextCheck_ = 1 << 16;
    runStart_ = std::chrono::steady_clock::now();
}

void Vm::CheckBudget() {
    nextCheck_ = actions_ + (1 << 16);
    if (actions_ >= Limit.ActionsPerRun) Abort("a script ran too long and was stopped");
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - runStart_).count();
    if (s > Limit.SecondsPerRun) Abort("a script ran too long and was stopped");
}

void Vm::CheckString(size_t bytes) {
    if (bytes > Limit.StringBytes) Abort("a script made a string longer than 16 MB");
}

void Vm::CheckArray(size_t length) {
    if (length > Limit.ArrayLength) Abort("a script made an array longer than 4194304 elements");
}

void Vm::ReportOnce(const std::string& text) {
    if (std::find(reported_.begin(), reported_.end(), text) != reported_.end()) return;
    if (reported_.size() < 256) reported_.push_back(text);
    host_.Report(text);
}

bool Vm::Guarded(const std::function<void()>& run) {
    const size_t stackBase = stack_.size();
    bool finished = true;
    try {
        run();
    } catch (const ScriptAbort& abort) {
        depth_ = 0;
        ReportOnce(abort.Why);
        finished = false;
    } catch (const ScriptThrow& t) {
        // An exception no catch block took ends the run, with a warning as the player
        // prints one.
        depth_ = 0;
        try {
            host_.Trace("Warning: Uncaught exception, " + ToString(t.Thrown).Text());
        } catch (...) {
        }
    }
    stack_.resize(stackBase);
    return finished;
}

bool Vm::RunCode(const std::shared_ptr<const Code>& code, ClipObject* clip) {
    if (!code || code->Bytes.empty()) return true;
    // A block runs by the rules of the version of the movie that holds it: a loaded movie
    // may be older or newer than the first one.
    struct VersionScope {
        int& Version;
        int Saved;
        ~VersionScope() { Version = Saved; }
    } scope{version_, version_};
    if (code->Version > 0) version_ = code->Version;
    return Guarded([&] {
        Activation a;
        a.Body = code;
        a.Start = 0;
        a.End = code->Bytes.size();
        a.Chain = std::make_shared<Scope>();
        a.Chain->Target = clip;
        a.Self = Value(static_cast<Object*>(clip));
        a.Target = clip;
        a.Base = clip;
        a.Registers.resize(4);
        a.Version = code->Version;
        Execute(*this, a);
    });
}

bool Vm::RunCall(const Value& function, const Value& self) {
    return Guarded([&] { Call(function, self, {}); });
}

// ---- collection ---------------------------------------------------------------------------------

void Vm::Collect() {
    Tracer t;
    t.Mark(Global);
    for (Object* p : {Protos.Object, Protos.Function, Protos.Array, Protos.String, Protos.Number, Protos.Boolean,
                      Protos.MovieClip, Protos.Error})
        t.Mark(p);
    for (const Value& v : stack_) t.Mark(v);
    for (const Interval& i : intervals_) {
        t.Mark(i.Target);
        for (const Value& v : i.Arguments) t.Mark(v);
    }
    host_.TraceRoots(t);
    heap_->Collect(t);
}

// ---- intervals --------------------------------------------------------------------------------------

int Vm::AddInterval(Interval i) {
    i.Id = nextInterval_++;
    if (!(i.PeriodMs >= 0)) i.PeriodMs = 0;
    i.DueMs = host_.Timer() + i.PeriodMs;
    intervals_.push_back(std::move(i));
    return intervals_.back().Id;
}

bool Vm::ClearInterval(int id) {
    auto it = std::find_if(intervals_.begin(), intervals_.end(), [&](const Interval& i) { return i.Id == id; });
    if (it == intervals_.end()) return false;
    intervals_.erase(it);
    return true;
}

void Vm::RunIntervals() {
    const double now = host_.Timer();
    // At most one call of each interval per run: a period shorter than a frame fires once
    // a frame, as the player's do.
    std::vector<int> due;
    for (const Interval& i : intervals_)
        if (i.DueMs <= now) due.push_back(i.Id);
    for (int id : due) {
        auto it = std::find_if(intervals_.begin(), intervals_.end(), [&](const Interval& i) { return i.Id == id; });
        if (it == intervals_.end()) continue;
        Interval copy = *it;
        if (copy.Once)
            intervals_.erase(it);
        else
            it->DueMs = now + std::max(copy.PeriodMs, 1.0);
        BeginRun();
        Guarded([&] {
            if (copy.Method.Empty_())
                Call(copy.Target, Value(), copy.Arguments);
            else
                CallMethod(copy.Target, copy.Method.Text(), copy.Arguments);
        });
    }
}

}  // namespace kv::script
