// MovieClipLoader and the loading methods of MovieClip: the player reads the files and
// reports back on later frames; here the scripts' side of it.
#include <cmath>
#include <string>

#include "movies/script/Broadcaster.h"
#include "movies/script/Clip.h"
#include "movies/script/Vm.h"

namespace kv::script {

namespace {

Value ArgAt(Args args, size_t i) { return i < args.size() ? args[i] : Value(); }

ClipObject* ClipOf(const Value& v) {
    Object* o = v.AsObject();
    return o && o->IsClip() ? static_cast<ClipObject*>(o) : nullptr;
}

// The send method a script names: "GET" 1, "POST" 2, anything else none.
int SendMethod(Vm& vm, const Value& v) {
    if (v.IsUndefined()) return 0;
    const std::string m = FoldName(vm.ToString(v).Text());
    return m == "get" ? 1 : m == "post" ? 2 : 0;
}

// The clip a loader's target names: a clip, or a path from level 0 ("_level1", "a.b").
ClipObject* TargetClip(Vm& vm, const Value& target) {
    if (ClipObject* c = ClipOf(target)) return c;
    if (target.IsUndefined() || target.IsNull()) return nullptr;
    const Str path = vm.ToString(target);
    if (path.Size() == 0) return nullptr;
    return ResolveClipPath(vm, vm.GetHost().Level(0), path.Text());
}

}  // namespace

void InstallLoader(Vm& vm) {
    // ---- MovieClip ----
    Object* clipProto = vm.Protos.MovieClip;
    auto method = [&](const char* name, std::function<Value(Vm&, ClipObject*, Args)> f) {
        clipProto->DefineNative(vm, name, [f](Vm& vm, const Value& self, Args args) -> Value {
            ClipObject* c = ClipOf(self);
            if (!c || c->Removed()) return Value();
            return f(vm, c, args);
        });
    };
    method("loadMovie", [](Vm& vm, ClipObject* c, Args args) {
        if (args.empty()) return Value();
        vm.GetHost().GetUrl(c, vm.ToString(args[0]).Text(), c->DotPath(), 0x40 | SendMethod(vm, ArgAt(args, 1)));
        return Value();
    });
    method("loadVariables", [](Vm& vm, ClipObject* c, Args args) {
        if (args.empty()) return Value();
        vm.GetHost().GetUrl(c, vm.ToString(args[0]).Text(), c->DotPath(), 0xC0 | SendMethod(vm, ArgAt(args, 1)));
        return Value();
    });
    method("unloadMovie", [](Vm& vm, ClipObject* c, Args) {
        vm.GetHost().GetUrl(c, "", c->DotPath(), 0x40);
        return Value();
    });
    // getBytesLoaded and getBytesTotal count what the player read: it defines them.
    // The version of the movie the clip's content came from.
    method("getSWFVersion", [](Vm& vm, ClipObject* c, Args) {
        double n = 0;
        int version = 0;
        if (!vm.GetHost().ClipMovie(c, n, version)) return Value(-1.0);
        return Value(static_cast<double>(version));
    });

    // ---- MovieClipLoader ----
    Object* proto = vm.New<Object>(vm.Protos.Object);
    FunctionObject* ctor = vm.NewClass(
        [](Vm& vm, const Value& self, Args) -> Value {
            // A loader listens to itself: its own onLoad... methods are called too.
            if (Object* o = self.AsObject()) o->Define(vm, "_listeners", Value(vm.NewArray({self})), kDontEnum);
            return Value();
        },
        proto);
    Value broadcaster = vm.Global->Get(vm, "AsBroadcaster");
    for (const char* name : {"broadcastMessage", "addListener", "removeListener"})
        proto->Define(vm, name, vm.GetMember(broadcaster, name), kDontEnum);
    proto->DefineNative(vm, "loadClip", [](Vm& vm, const Value& self, Args args) -> Value {
        Object* loader = self.AsObject();
        if (!loader || args.size() < 2) return Value(false);
        const Value url = args[0];
        if (url.IsUndefined() || url.IsNull()) return Value(false);
        Value target = args[1];
        if (!ClipOf(target)) {
            // A number is a level.
            if (target.IsNumber()) {
                const double n = target.AsNumber();
                if (!std::isfinite(n) || n < 0 || n > 100000) return Value(false);
                target = Value("_level" + std::to_string(static_cast<int>(n)));
            } else {
                target = Value(vm.ToString(target));
            }
        }
        return Value(vm.GetHost().LoadClip(loader, target, vm.ToString(url).Text()));
    });
    proto->DefineNative(vm, "unloadClip", [](Vm& vm, const Value&, Args args) -> Value {
        if (args.empty()) return Value(false);
        Value target = args[0];
        if (target.IsNumber()) {
            const double n = target.AsNumber();
            if (!std::isfinite(n) || n < 0 || n > 100000) return Value(false);
            target = Value("_level" + std::to_string(static_cast<int>(n)));
        }
        return Value(vm.GetHost().UnloadClip(target));
    });
    // getProgress(target): a clip, a path or a level number. Another object or none gives
    // undefined; a target that names no clip gives an object without counts.
    proto->DefineNative(vm, "getProgress", [](Vm& vm, const Value&, Args args) -> Value {
        if (args.empty() || args[0].IsUndefined() || args[0].IsNull()) return Value();
        Value target = args[0];
        if (Object* o = target.AsObject(); o && !o->IsClip()) return Value();
        if (target.IsNumber()) {
            const double n = target.AsNumber();
            target = std::isfinite(n) && n >= 0 && n <= 100000 ? Value("_level" + std::to_string(static_cast<int>(n)))
                                                                 : Value("");
        }
        Object* out = vm.NewObject();
        ClipObject* c = TargetClip(vm, target);
        double n = 0;
        int version = 0;
        if (!c || !vm.GetHost().ClipMovie(c, n, version)) {
            out->Set(vm, "bytesLoaded", Value());
            out->Set(vm, "bytesTotal", Value());
            return Value(out);
        }
        out->Set(vm, "bytesLoaded", Value(n));
        out->Set(vm, "bytesTotal", Value(n));
        return Value(out);
    });
    vm.Global->Define(vm, "MovieClipLoader", Value(ctor));
}

}  // namespace kv::script
