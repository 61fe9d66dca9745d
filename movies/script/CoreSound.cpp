// Sound: the volume, pan and channel mix of a clip's sounds, and the event sound a Sound
// object has attached. Nothing is heard yet: a sound that starts stands at position 0.
//
// A Sound object names its clip by path, resolved again at every call: one made for a clip
// follows the clip's name (renamed, it reaches nothing until named back), one made from a
// string path resolves it from the timeline of the code that calls. No target means the
// root of level 0, whose settings are the movie's global ones.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>

#include "movies/script/Clip.h"
#include "movies/script/Interpreter.h"
#include "movies/script/Vm.h"

namespace kv::script {

namespace {

// Hidden from every version scripts run in, so only this file reaches them.
constexpr uint16_t kHidden = kDontEnum | kDontDelete | kReadOnly | kOnlyVersion10Up;
constexpr const char* kStateName = "\x01sound";
constexpr const char* kTransformName = "\x01soundTransform";

// A clip's sound settings (shared by every Sound object that names the clip).
class SoundTransform : public Object {
public:
    using Object::Object;
    int32_t Volume = 100;
    int32_t LeftToLeft = 100, LeftToRight = 0, RightToLeft = 0, RightToRight = 100;
};

// What one Sound object holds.
class SoundState : public Object {
public:
    using Object::Object;
    bool HasTarget = false;
    bool TargetIsClip = false;  // the path is a clip's full path, else it is resolved from the caller
    Str Path;
    bool Attached = false;
    ExportedSoundInfo Sound;
    bool Started = false;
    Object* Id3 = nullptr;
    void Trace(Tracer& t) override {
        Object::Trace(t);
        if (Id3) t.Mark(Id3);
    }
};

template <class T>
T* HiddenOf(Vm& vm, Object* o, const char* name) {
    if (!o) return nullptr;
    Property* p = o->FindOwnAnyVersion(vm, name);
    Object* held = p ? p->Data.AsObject() : nullptr;
    return dynamic_cast<T*>(held);
}

SoundState* StateOf(Vm& vm, const Value& self) { return HiddenOf<SoundState>(vm, self.AsObject(), kStateName); }

// The timeline the calling code acts on.
ClipObject* CallerTimeline(Vm& vm) {
    if (const Activation* a = vm.Running) {
        if (a->Target) return a->Target;
        if (a->Base) return a->Base;
    }
    return vm.GetHost().Level(0);
}

ClipObject* TargetOf(Vm& vm, const SoundState& s) {
    if (!s.HasTarget) return vm.GetHost().Level(0);
    ClipObject* from = s.TargetIsClip ? vm.GetHost().Level(0) : CallerTimeline(vm);
    if (!from) return nullptr;
    ClipObject* c = ResolveClipPath(vm, from, s.Path.Text());
    return c && !c->Removed() ? c : nullptr;
}

SoundTransform* TransformOf(Vm& vm, ClipObject* clip, bool make) {
    if (!clip) return nullptr;
    if (auto* t = HiddenOf<SoundTransform>(vm, clip, kTransformName)) return t;
    if (!make) return nullptr;
    auto* t = vm.New<SoundTransform>(nullptr);
    clip->Define(vm, kTransformName, Value(t), kHidden);
    return t;
}

// The transform of the clip a Sound object names, made when missing; null when the
// object is no Sound or names no clip now.
SoundTransform* TransformFor(Vm& vm, const Value& self) {
    SoundState* s = StateOf(vm, self);
    return s ? TransformOf(vm, TargetOf(vm, *s), true) : nullptr;
}

// Volume and pan are taken as whole numbers; NaN and numbers past the 32-bit range become
// the smallest one.
int32_t WholeOrMin(double d) {
    if (!(d >= -2147483648.0 && d < 2147483648.0)) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(d);
}
int32_t Wrap(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

int32_t PanOf(const SoundTransform& t) {
    if (t.LeftToLeft != 100) return Wrap(100 - std::llabs(int64_t{t.LeftToLeft}));
    return Wrap(std::llabs(int64_t{t.RightToRight}) - 100);
}

Value IntValue(int32_t n) { return Value(static_cast<double>(n)); }

}  // namespace

void InstallSound(Vm& vm) {
    Object* proto = vm.New<Object>(vm.Protos.Object);
    FunctionObject* ctor = vm.NewClass(
        [](Vm& vm, const Value& self, Args args) -> Value {
            Object* o = self.AsObject();
            if (!o || o->IsClip()) return Value();
            auto* s = vm.New<SoundState>(nullptr);
            const Value target = args.empty() ? Value() : args[0];
            if (!target.IsUndefined() && !target.IsNull()) {
                s->HasTarget = true;
                if (Object* t = target.AsObject(); t && t->IsClip()) {
                    s->TargetIsClip = true;
                    s->Path = Str(static_cast<ClipObject*>(t)->DotPath());
                } else {
                    s->Path = vm.ToString(target);
                }
            }
            o->Define(vm, kStateName, Value(s), kHidden);
            return Value();
        },
        proto);

    auto method = [&](const char* name, NativeFunction f, uint16_t flags = kDontEnum) {
        proto->DefineNative(vm, name, std::move(f), flags);
    };
    constexpr uint16_t kFrom6 = kDontEnum | kOnlyVersion6Up;

    method("getVolume", [](Vm& vm, const Value& self, Args) -> Value {
        SoundTransform* t = TransformFor(vm, self);
        return t ? IntValue(t->Volume) : Value();
    });
    method("setVolume", [](Vm& vm, const Value& self, Args args) -> Value {
        if (SoundTransform* t = TransformFor(vm, self)) t->Volume = args.empty() ? 0 : WholeOrMin(vm.ToNumber(args[0]));
        return Value();
    });
    method("getPan", [](Vm& vm, const Value& self, Args) -> Value {
        SoundTransform* t = TransformFor(vm, self);
        return t ? IntValue(PanOf(*t)) : Value();
    });
    // A pan to one side turns the other side's own channel down; the channels do not mix.
    method("setPan", [](Vm& vm, const Value& self, Args args) -> Value {
        SoundTransform* t = TransformFor(vm, self);
        if (!t) return Value();
        const int32_t pan = args.empty() ? 0 : WholeOrMin(vm.ToNumber(args[0]));
        t->LeftToRight = t->RightToLeft = 0;
        if (pan >= 0) {
            t->LeftToLeft = Wrap(100 - int64_t{pan});
            t->RightToRight = 100;
        } else {
            t->LeftToLeft = 100;
            t->RightToRight = Wrap(100 + int64_t{pan});
        }
        return Value();
    });
    method("getTransform", [](Vm& vm, const Value& self, Args) -> Value {
        SoundTransform* t = TransformFor(vm, self);
        if (!t) return Value();
        Object* o = vm.NewObject();
        o->Set(vm, "ll", IntValue(t->LeftToLeft));
        o->Set(vm, "lr", IntValue(t->LeftToRight));
        o->Set(vm, "rl", IntValue(t->RightToLeft));
        o->Set(vm, "rr", IntValue(t->RightToRight));
        return Value(o);
    });
    // Only the object's own members count (not inherited ones); each one given is set.
    method("setTransform", [](Vm& vm, const Value& self, Args args) -> Value {
        SoundTransform* t = TransformFor(vm, self);
        Object* from = args.empty() ? nullptr : args[0].AsObject();
        if (!t || !from) return Value();
        const std::pair<const char*, int32_t*> parts[] = {
            {"ll", &t->LeftToLeft}, {"lr", &t->LeftToRight}, {"rl", &t->RightToLeft}, {"rr", &t->RightToRight}};
        for (const auto& [name, field] : parts)
            if (from->HasOwn(vm, name)) *field = vm.ToInt32(from->Get(vm, name));
        return Value();
    });

    method("attachSound", [](Vm& vm, const Value& self, Args args) -> Value {
        SoundState* s = StateOf(vm, self);
        if (!s || args.empty()) return Value();
        ClipObject* clip = TargetOf(vm, *s);
        ExportedSoundInfo info;
        if (!clip || !vm.GetHost().ExportedSound(clip, vm.ToString(args[0]).Text(), info)) return Value();
        s->Attached = true;
        s->Sound = info;
        s->Started = false;
        return Value();
    });
    // Without sound output a started sound plays silently and stays at its start.
    method("start", [](Vm& vm, const Value& self, Args) -> Value {
        SoundState* s = StateOf(vm, self);
        if (s && s->Attached && TargetOf(vm, *s)) s->Started = true;
        return Value();
    });
    method("stop", [](Vm& vm, const Value& self, Args) -> Value {
        SoundState* s = StateOf(vm, self);
        if (s && TargetOf(vm, *s)) s->Started = false;
        return Value();
    });

    auto duration = [](Vm& vm, const Value& self, Args) -> Value {
        SoundState* s = StateOf(vm, self);
        return s && s->Attached ? Value(s->Sound.DurationMs) : Value();
    };
    auto position = [](Vm& vm, const Value& self, Args) -> Value {
        SoundState* s = StateOf(vm, self);
        return s && s->Attached ? Value(0.0) : Value();
    };
    method("getDuration", duration, kFrom6);
    method("getPosition", position, kFrom6);
    method("setDuration", [](Vm&, const Value&, Args) -> Value { return Value(); }, kFrom6);
    method("setPosition", [](Vm&, const Value&, Args) -> Value { return Value(); }, kFrom6);
    // Sound files are not read yet: there is nothing loaded to count.
    method("loadSound", [](Vm& vm, const Value&, Args) -> Value {
        vm.ReportOnce("Sound.loadSound: sound files are not played");
        return Value();
    }, kFrom6);
    method("getBytesLoaded", [](Vm&, const Value&, Args) -> Value { return Value(); }, kFrom6);
    method("getBytesTotal", [](Vm&, const Value&, Args) -> Value { return Value(); }, kFrom6);
    proto->DefineVirtual(vm, "duration", vm.NewNative(duration), nullptr, kFrom6);
    proto->DefineVirtual(vm, "position", vm.NewNative(position), nullptr, kFrom6);
    // No sound file is read, so no tags were found in one.
    proto->DefineVirtual(vm, "id3",
                         vm.NewNative([](Vm& vm, const Value& self, Args) -> Value {
                             SoundState* s = StateOf(vm, self);
                             if (!s) return Value();
                             if (!s->Id3) s->Id3 = vm.NewObject();
                             return Value(s->Id3);
                         }),
                         nullptr, kFrom6);
    proto->Define(vm, "checkPolicyFile", Value(false), kDontEnum | kOnlyVersion8Up);

    vm.Global->Define(vm, "Sound", Value(ctor));
}

}  // namespace kv::script
