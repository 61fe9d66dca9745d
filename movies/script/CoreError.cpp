// Error and AsBroadcaster.
#include <algorithm>
#include <vector>

#include "movies/script/Broadcaster.h"
#include "movies/script/Vm.h"

namespace kv::script {

namespace {

ArrayObject* ListenersOf(Vm& vm, const Value& self) {
    Object* list = vm.GetMember(self, "_listeners").AsObject();
    return dynamic_cast<ArrayObject*>(list);
}

// Listeners compare as objects do: the same object, or equal primitives.
bool SameListener(const Value& a, const Value& b) {
    if (a.GetType() != b.GetType()) return false;
    switch (a.GetType()) {
        case Value::Type::Undefined:
        case Value::Type::Null: return true;
        case Value::Type::Boolean: return a.AsBoolean() == b.AsBoolean();
        case Value::Type::Number: return a.AsNumber() == b.AsNumber();
        case Value::Type::String: return a.AsString() == b.AsString();
        case Value::Type::Object: return a.AsObject() == b.AsObject();
    }
    return false;
}

bool RemoveListener(ArrayObject* list, const Value& listener) {
    auto& items = list->Elements;
    auto it = std::find_if(items.begin(), items.end(), [&](const Value& v) { return SameListener(v, listener); });
    if (it == items.end()) return false;
    items.erase(it);
    return true;
}

Value BroadcastFrom(Vm& vm, const Value& self, std::string_view event, Args rest) {
    ArrayObject* list = ListenersOf(vm, self);
    if (!list || list->Elements.empty()) return Value();
    // A listener may add or remove listeners while it runs: call the ones there now.
    const std::vector<Value> listeners = list->Elements;
    for (const Value& l : listeners) vm.CallMethod(l, event, rest);
    return Value(true);
}

}  // namespace

void InstallError(Vm& vm) {
    Object* proto = vm.New<Object>(vm.Protos.Object);
    FunctionObject* ctor = vm.NewClass(
        [](Vm& vm, const Value& self, Args args) -> Value {
            // Error("x") called without new still sets the message of whatever is `this`.
            Object* o = self.AsObject();
            if (o && !args.empty() && !args[0].IsUndefined()) o->Set(vm, "message", args[0]);
            return Value();
        },
        proto);
    proto->Define(vm, "name", Value("Error"));
    proto->Define(vm, "message", Value("Error"));
    proto->DefineNative(vm, "toString", [](Vm& vm, const Value& self, Args) -> Value {
        return Value(vm.ToString(vm.GetMember(self, "message")));
    });
    vm.Protos.Error = proto;
    vm.Global->Define(vm, "Error", Value(ctor));
}

void InstallBroadcaster(Vm& vm) {
    Object* proto = vm.New<Object>(vm.Protos.Object);
    FunctionObject* ctor = vm.NewClass([](Vm&, const Value&, Args) -> Value { return Value(); }, proto);

    ctor->DefineNative(vm, "addListener", [](Vm& vm, const Value& self, Args args) -> Value {
        ArrayObject* list = ListenersOf(vm, self);
        if (!list) return Value(true);
        const Value listener = args.empty() ? Value() : args[0];
        RemoveListener(list, listener);
        vm.CheckArray(list->Elements.size() + 1);
        list->Elements.push_back(listener);
        return Value(true);
    });
    ctor->DefineNative(vm, "removeListener", [](Vm& vm, const Value& self, Args args) -> Value {
        ArrayObject* list = ListenersOf(vm, self);
        if (!list) return Value(false);
        return Value(RemoveListener(list, args.empty() ? Value() : args[0]));
    });
    ctor->DefineNative(vm, "broadcastMessage", [](Vm& vm, const Value& self, Args args) -> Value {
        if (args.empty()) return Value();
        const Str event = vm.ToString(args[0]);
        return BroadcastFrom(vm, self, event.Text(), args.subspan(1));
    });
    ctor->DefineNative(vm, "initialize", [](Vm& vm, const Value&, Args args) -> Value {
        if (!args.empty())
            if (Object* target = args[0].AsObject()) InitializeBroadcaster(vm, target);
        return Value();
    });
    vm.Global->Define(vm, "AsBroadcaster", Value(ctor));
}

void InitializeBroadcaster(Vm& vm, Object* target) {
    Value broadcaster = vm.Global->Get(vm, "AsBroadcaster");
    for (const char* name : {"broadcastMessage", "addListener", "removeListener"})
        target->Define(vm, name, vm.GetMember(broadcaster, name), kDontEnum);
    target->Define(vm, "_listeners", Value(vm.NewArray()), kDontEnum);
}

bool Broadcast(Vm& vm, Object* source, std::string_view event, Args args) {
    return !BroadcastFrom(vm, Value(source), event, args).IsUndefined();
}

}  // namespace kv::script
