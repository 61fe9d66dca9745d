// Object, Function, the global functions that are not the core objects' own, and the
// movie clip's prototype over the ClipObject interface.
#include <algorithm>
#include <cmath>

#include "movies/script/Clip.h"
#include "movies/script/Interpreter.h"
#include "movies/script/TextFormat.h"
#include "movies/script/Vm.h"

namespace kv::script {

namespace {

Value Arg(Args args, size_t i) { return i < args.size() ? args[i] : Value(); }

ClipObject* AsClip(const Value& v) {
    Object* o = v.AsObject();
    return o && o->IsClip() ? static_cast<ClipObject*>(o) : nullptr;
}

// Applies ASSetPropFlags to one property.
void SetFlags(Property& p, uint16_t set, uint16_t clear) { p.Flags = static_cast<uint16_t>((p.Flags & ~clear) | set); }

}  // namespace

void InstallObjectAndFunction(Vm& vm) {
    Object* objectProto = vm.New<Object>(nullptr);
    vm.Protos.Object = objectProto;
    Object* functionProto = vm.New<Object>(objectProto);
    vm.Protos.Function = functionProto;
    Object* global = vm.New<Object>(nullptr);  // the global object has no prototype
    global->DeleteProto();
    objectProto->DeleteProto();
    vm.Global = global;

    // ---- Object ----
    FunctionObject* objectCtor = vm.NewClass(
        [](Vm& vm, const Value& self, Args args) -> Value {
            Value v = Arg(args, 0);
            if (Object* o = vm.ToObject(v)) return Value(o);
            // Called without `new` and nothing to convert: an object with no prototype.
            return Value(vm.New<Object>(nullptr));
        },
        objectProto);
    objectCtor->NativeConstruct = [](Vm& vm, Object* proto, Args args) -> Object* {
        Value v = Arg(args, 0);
        if (Object* o = vm.ToObject(v)) return o;
        return vm.New<Object>(proto);
    };
    global->Define(vm, "Object", Value(objectCtor));

    objectProto->DefineNative(vm, "toString", [](Vm& vm, const Value& self, Args) -> Value {
        Object* o = self.AsObject();
        if (o && o->IsFunction()) return Value("[type Function]");
        return Value("[object Object]");
    });
    objectProto->DefineNative(vm, "toLocaleString", [](Vm& vm, const Value& self, Args) -> Value {
        return vm.CallMethod(self, "toString", {});
    });
    objectProto->DefineNative(vm, "valueOf", [](Vm& vm, const Value& self, Args) -> Value {
        if (Object* o = self.AsObject())
            if (const Value* p = o->PrimitiveValue()) return *p;
        return self;
    });
    objectProto->DefineNative(vm, "hasOwnProperty", [](Vm& vm, const Value& self, Args args) -> Value {
        Object* o = self.AsObject();
        if (!o || args.empty()) return Value(false);
        const Str name = vm.ToString(args[0]);
        // A property hidden from this version still counts as the object's own.
        return Value(o->HasOwn(vm, name.Text()) || o->FindOwnAnyVersion(vm, name.Text()) != nullptr);
    }, kDontEnum | kOnlyVersion6Up);
    objectProto->DefineNative(vm, "isPropertyEnumerable", [](Vm& vm, const Value& self, Args args) -> Value {
        Object* o = self.AsObject();
        if (!o || args.empty()) return Value(false);
        Property* p = o->FindOwn(vm, vm.ToString(args[0]).Text());
        if (!p) {
            std::vector<Str> keys;
            o->OwnKeys(vm, keys);
            Str name = vm.ToString(args[0]);
            for (const Str& k : keys)
                if (vm.SameName(k.Text(), name.Text())) return Value(true);
            return Value(false);
        }
        return Value(!(p->Flags & kDontEnum));
    }, kDontEnum | kOnlyVersion6Up);
    objectProto->DefineNative(vm, "isPrototypeOf", [](Vm& vm, const Value& self, Args args) -> Value {
        Object* o = self.AsObject();
        Object* v = Arg(args, 0).AsObject();
        if (!o || !v) return Value(false);
        int hops = 0;
        for (Object* p = v->Proto(); p && hops < 256; p = p->Proto(), ++hops)
            if (p == o) return Value(true);
        return Value(false);
    }, kDontEnum | kOnlyVersion6Up);
    objectProto->DefineNative(vm, "addProperty", [](Vm& vm, const Value& self, Args args) -> Value {
        Object* o = self.AsObject();
        if (!o || args.size() < 2) return Value(false);
        Str name = vm.ToString(args[0]);
        Object* getter = args[1].AsObject();
        Value setterValue = Arg(args, 2);
        Object* setter = setterValue.AsObject();
        if (name.Empty_() || !getter || !getter->IsFunction()) return Value(false);
        if (setter && !setter->IsFunction()) return Value(false);
        if (!setter && !setterValue.IsNull()) return Value(false);  // no setter: null, not left out
        uint16_t flags = 0;
        if (Property* existing = o->FindOwn(vm, name.Text())) flags = existing->Flags;
        o->DefineVirtual(vm, name.Text(), getter, setter, flags);
        return Value(true);
    });
    objectProto->DefineNative(vm, "watch", [](Vm& vm, const Value& self, Args args) -> Value {
        Object* o = self.AsObject();
        Object* callback = Arg(args, 1).AsObject();
        if (!o || args.empty() || !callback || !callback->IsFunction()) return Value(false);
        Str name = vm.ToString(args[0]);
        if (!o->Watchers) o->Watchers = std::make_unique<std::vector<Watcher>>();
        for (Watcher& w : *o->Watchers)
            if (vm.SameName(w.Name.Text(), name.Text())) {
                w.Callback = callback;
                w.UserData = Arg(args, 2);
                return Value(true);
            }
        o->Watchers->push_back({name, callback, Arg(args, 2), false});
        return Value(true);
    }, kDontEnum | kOnlyVersion6Up);
    objectProto->DefineNative(vm, "unwatch", [](Vm& vm, const Value& self, Args args) -> Value {
        Object* o = self.AsObject();
        if (!o || args.empty() || !o->Watchers) return Value(false);
        Str name = vm.ToString(args[0]);
        auto& list = *o->Watchers;
        for (size_t i = 0; i < list.size(); ++i)
            if (vm.SameName(list[i].Name.Text(), name.Text())) {
                list.erase(list.begin() + static_cast<long>(i));
                return Value(true);
            }
        return Value(false);
    }, kDontEnum | kOnlyVersion6Up);
    objectCtor->DefineNative(vm, "registerClass", [](Vm& vm, const Value& self, Args args) -> Value {
        // Binds a library symbol to a class; the display side reads the table.
        if (args.size() < 2) return Value(false);
        // The class is a function, or null to undo a registration.
        Object* cls = args[1].AsObject();
        if (!args[1].IsNull() && !(cls && cls->IsFunction())) return Value(false);
        Str name = vm.ToString(args[0]);
        Value table = vm.Global->Get(vm, "__registeredClasses");
        Object* t = table.AsObject();
        if (!t) {
            t = vm.NewObject();
            vm.Global->Define(vm, "__registeredClasses", Value(t), kDontEnum | kDontDelete);
        }
        t->Set(vm, name.Text(), args[1]);
        return Value(true);
    });

    // ---- Function ----
    FunctionObject* functionCtor = vm.NewClass(
        [](Vm& vm, const Value& self, Args args) -> Value {
            if (!args.empty()) return args[0];  // Function(f) is f
            Object* bare = vm.New<Object>(nullptr);  // with no prototype at all
            bare->DeleteProto();
            return Value(bare);
        },
        functionProto);
    global->Define(vm, "Function", Value(functionCtor));
    // call and apply with no `this` (undefined or null) call with the global object.
    functionProto->DefineNative(vm, "call", [](Vm& vm, const Value& self, Args args) -> Value {
        Value thisArg = Arg(args, 0);
        if (thisArg.IsNullish()) thisArg = Value(vm.Global);
        Args rest = args.size() > 1 ? args.subspan(1) : Args();
        return vm.Call(self, thisArg, rest);
    });
    functionProto->DefineNative(vm, "apply", [](Vm& vm, const Value& self, Args args) -> Value {
        Value thisArg = Arg(args, 0);
        if (thisArg.IsNullish()) thisArg = Value(vm.Global);
        std::vector<Value> list;
        if (Object* a = Arg(args, 1).AsObject()) {
            const double n = vm.ToNumber(a->Get(vm, "length"));
            const size_t count = n > 0 && std::isfinite(n) ? static_cast<size_t>(std::min(n, 65536.0)) : 0;
            for (size_t i = 0; i < count; ++i) list.push_back(a->Get(vm, std::to_string(i)));
        }
        return vm.Call(self, thisArg, list);
    });
    functionProto->DefineNative(vm, "toString", [](Vm&, const Value&, Args) -> Value { return Value("[type Function]"); });

    // ---- global functions ----
    global->DefineNative(vm, "ASSetPropFlags", [](Vm& vm, const Value&, Args args) -> Value {
        Object* o = Arg(args, 0).AsObject();
        if (!o) return Value();
        const uint16_t set = static_cast<uint16_t>(vm.ToInt32(Arg(args, 2)));
        const uint16_t clear = args.size() > 3 ? static_cast<uint16_t>(vm.ToInt32(args[3])) : 0;
        Value names = Arg(args, 1);
        std::vector<Str> list;
        if (names.IsNull()) {
            for (Property& p : o->Properties()) SetFlags(p, set, clear);
            return Value();
        }
        if (auto* a = dynamic_cast<ArrayObject*>(names.AsObject())) {
            for (size_t i = 0; i < a->Elements.size() && i < 65536; ++i) list.push_back(vm.ToString(a->Elements[i]));
        } else {  // other objects name their properties through toString
            std::string text = vm.ToString(names).Text();
            size_t start = 0;
            while (start <= text.size()) {
                size_t comma = text.find(',', start);
                if (comma == std::string::npos) comma = text.size();
                list.push_back(Str(text.substr(start, comma - start)));
                start = comma + 1;
            }
        }
        for (const Str& name : list)
            for (Property& p : o->Properties())
                if (vm.SameName(p.Name.Text(), name.Text())) SetFlags(p, set, clear);
        return Value();
    });
    auto interval = [](bool once) {
        return [once](Vm& vm, const Value&, Args args) -> Value {
            Vm::Interval i;
            i.Once = once;
            Value first = Arg(args, 0);
            size_t rest;
            Object* f = first.AsObject();
            if (f && f->IsFunction()) {
                i.Target = first;
                i.PeriodMs = vm.ToNumber(Arg(args, 1));
                rest = 2;
            } else if (f && args.size() >= 3) {
                i.Target = first;
                i.Method = vm.ToString(args[1]);
                i.PeriodMs = vm.ToNumber(args[2]);
                rest = 3;
            } else {
                return Value();
            }
            if (std::isnan(i.PeriodMs)) i.PeriodMs = 0;
            for (size_t k = rest; k < args.size(); ++k) i.Arguments.push_back(args[k]);
            return Value(vm.AddInterval(std::move(i)));
        };
    };
    global->DefineNative(vm, "setInterval", interval(false));
    global->DefineNative(vm, "setTimeout", interval(true), kDontEnum | kOnlyVersion8Up);
    auto clear = [](Vm& vm, const Value&, Args args) -> Value {
        vm.ClearInterval(vm.ToInt32(Arg(args, 0)));
        return Value();
    };
    global->DefineNative(vm, "clearInterval", clear);
    global->DefineNative(vm, "clearTimeout", clear, kDontEnum | kOnlyVersion8Up);
    global->DefineNative(vm, "getTimer", [](Vm& vm, const Value&, Args) -> Value {
        return Value(std::floor(vm.GetHost().Timer()));
    });
    global->DefineNative(vm, "updateAfterEvent", [](Vm&, const Value&, Args) -> Value { return Value(); });
    global->DefineNative(vm, "trace", [](Vm& vm, const Value&, Args args) -> Value {
        Value v = Arg(args, 0);
        vm.GetHost().Trace(v.IsUndefined() ? std::string("undefined") : vm.ToString(v).Text());
        return Value();
    });
}

// ---- clips -------------------------------------------------------------------------------------

int ClipPropertyIndex(std::string_view name) {
    static const char* const names[kClipPropertyCount] = {
        "_x", "_y", "_xscale", "_yscale", "_currentframe", "_totalframes", "_alpha", "_visible",
        "_width", "_height", "_rotation", "_target", "_framesloaded", "_name", "_droptarget",
        "_url", "_highquality", "_focusrect", "_soundbuftime", "_quality", "_xmouse", "_ymouse"};
    if (name.size() < 2 || name[0] != '_') return -1;
    for (int i = 0; i < kClipPropertyCount; ++i) {
        std::string_view n = names[i];
        if (n.size() != name.size()) continue;
        bool same = true;
        for (size_t k = 0; k < n.size() && same; ++k) {
            char c = name[k];
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
            same = c == n[k];
        }
        if (same) return i;
    }
    return -1;
}

Object* ResolvePathObject(Vm& vm, ClipObject* from, std::string_view path, bool withThis, bool anyObject) {
    if (path.empty()) return from;
    Object* cur = from;
    auto clip = [&]() { return cur && cur->IsClip() ? static_cast<ClipObject*>(cur) : nullptr; };
    auto step = [&](std::string_view part) -> bool {
        if (!cur) return false;
        if (part.empty() || part == "." || (withThis && vm.SameName(part, "this"))) return true;
        if (vm.SameName(part, "_root")) {
            cur = clip() ? clip()->RootClip() : nullptr;
            return cur != nullptr;
        }
        if (part == ".." || vm.SameName(part, "_parent")) {
            cur = clip() ? clip()->ParentClip() : nullptr;
            return cur != nullptr;
        }
        if (part.size() > 6 && vm.SameName(part.substr(0, 6), "_level")) {
            int n = 0;
            for (char ch : part.substr(6)) {
                if (ch < '0' || ch > '9') return false;
                n = n * 10 + (ch - '0');
                if (n > 100000) return false;
            }
            cur = vm.GetHost().Level(n);
            return cur != nullptr;
        }
        Object* child = clip() ? clip()->Child(vm, part) : nullptr;
        if (!child) {
            // A member holding a clip reference (a variable) also names a clip; with
            // `anyObject`, any object it holds.
            Value v;
            if (cur->TryGetFor(vm, part, Value(cur), v)) {
                Object* o = v.AsObject();
                if (o && (anyObject || o->IsClip())) child = o;
            }
        }
        cur = child;
        return cur != nullptr;
    };
    // Names are separated by '/' and ':', and by '.' until the first '/'; ".." is the
    // parent in slash syntax.
    const size_t n = path.size();
    // One ':' may end a path; two name an empty clip after it, which is none.
    if (n >= 2 && path[n - 1] == ':' && path[n - 2] == ':') return nullptr;
    size_t i = 0;
    bool slashSeen = false;
    if (path[0] == '/') {
        cur = from ? static_cast<Object*>(from->RootClip()) : vm.GetHost().Level(0);
        i = 1;
        slashSeen = true;
    }
    while (i < n) {
        if (path.substr(i, 2) == ".." && (i + 2 == n || path[i + 2] == '/' || path[i + 2] == ':')) {
            if (!step("..")) return nullptr;
            if (i + 2 < n && path[i + 2] == '/') slashSeen = true;
            i += 3;
            continue;
        }
        size_t end = i;
        while (end < n && path[end] != '/' && path[end] != ':' && (slashSeen || path[end] != '.')) ++end;
        std::string_view part = path.substr(i, end - i);
        // "a//b" names nothing; "a/:b" is "a/b"
        if (part.empty() && end < n && path[end] == '/' && i > 0 && path[i - 1] == '/') return nullptr;
        if (!step(part)) return nullptr;
        if (end < n && path[end] == '/') slashSeen = true;
        i = end + 1;
    }
    return cur;
}

ClipObject* ResolveClipPath(Vm& vm, ClipObject* from, std::string_view path, bool withThis) {
    Object* o = ResolvePathObject(vm, from, path, withThis, false);
    return o && o->IsClip() ? static_cast<ClipObject*>(o) : nullptr;
}

void InstallMovieClip(Vm& vm) {
    Object* proto = vm.New<Object>(vm.Protos.Object);
    vm.Protos.MovieClip = proto;
    FunctionObject* ctor = vm.NewClass([](Vm&, const Value&, Args) -> Value { return Value(); }, proto);
    vm.Global->Define(vm, "MovieClip", Value(ctor));

    auto method = [&](const char* name, std::function<Value(Vm&, ClipObject*, Args)> f) {
        proto->DefineNative(vm, name, [f](Vm& vm, const Value& self, Args args) -> Value {
            ClipObject* c = AsClip(self);
            if (!c || c->Removed()) return Value();
            return f(vm, c, args);
        });
    };
    method("play", [](Vm&, ClipObject* c, Args) { c->SetPlaying(true); return Value(); });
    method("stop", [](Vm&, ClipObject* c, Args) { c->SetPlaying(false); return Value(); });
    method("nextFrame", [](Vm&, ClipObject* c, Args) { c->NextFrame(); return Value(); });
    method("prevFrame", [](Vm&, ClipObject* c, Args) { c->PrevFrame(); return Value(); });
    auto gotoFrame = [](bool play) {
        return [play](Vm& vm, ClipObject* c, Args args) -> Value {
            Value f = Arg(args, 0);
            if (f.IsString()) {
                if (!c->GotoLabel(f.AsString(), play)) {
                    // not a label: nothing
                }
            } else {
                const double n = vm.ToNumber(f);
                if (std::isfinite(n) && n >= 1) c->GotoFrame(static_cast<uint32_t>(std::min(std::floor(n), 1e9)), play);
                else if (std::isfinite(n)) c->SetPlaying(play);
            }
            return Value();
        };
    };
    method("gotoAndPlay", gotoFrame(true));
    method("gotoAndStop", gotoFrame(false));
    method("getDepth", [](Vm&, ClipObject* c, Args) { return Value(c->Depth()); });
    method("duplicateMovieClip", [](Vm& vm, ClipObject* c, Args args) -> Value {
        ClipObject* made = c->Duplicate(vm, vm.ToString(Arg(args, 0)).Text(), vm.ToInt32(Arg(args, 1)));
        return made ? Value(static_cast<Object*>(made)) : Value();
    });
    // removeMovieClip called on a text field (through call or apply) takes the field off.
    proto->DefineNative(vm, "removeMovieClip", [](Vm& vm, const Value& self, Args) -> Value {
        if (ClipObject* c = AsClip(self); c && !c->Removed()) c->RemoveClip(vm);
        else if (auto* field = dynamic_cast<SelectableText*>(self.AsObject())) field->RemoveFromList(vm);
        return Value();
    });
    method("createEmptyMovieClip", [](Vm& vm, ClipObject* c, Args args) -> Value {
        if (args.size() < 2) return Value();
        ClipObject* made = c->NewChild(vm, "", vm.ToString(args[0]).Text(), vm.ToInt32(args[1]));
        return made ? Value(static_cast<Object*>(made)) : Value();
    });
    method("attachMovie", [](Vm& vm, ClipObject* c, Args args) -> Value {
        if (args.size() < 3) return Value();
        ClipObject* made = c->NewChild(vm, vm.ToString(args[0]).Text(), vm.ToString(args[1]).Text(), vm.ToInt32(args[2]));
        if (!made) return Value();
        if (Object* init = Arg(args, 3).AsObject()) {
            std::vector<Str> keys;
            init->OwnKeys(vm, keys);
            for (size_t i = keys.size(); i-- > 0;) made->Set(vm, keys[i].Text(), init->Get(vm, keys[i].Text()));
        }
        return Value(static_cast<Object*>(made));
    });
    method("getInstanceAtDepth", [](Vm& vm, ClipObject* c, Args args) -> Value {
        ClipObject* at = c->AtDepth(vm.ToInt32(Arg(args, 0)));
        return at ? Value(static_cast<Object*>(at)) : Value();
    });
    method("getNextHighestDepth", [](Vm&, ClipObject* c, Args) { return Value(c->NextHighestDepth()); });
    method("swapDepths", [](Vm& vm, ClipObject* c, Args args) {
        c->SwapDepths(vm, Arg(args, 0));
        return Value();
    });
}

}  // namespace kv::script
