// ContextMenu and ContextMenuItem. The screensaver never shows a context menu, so these
// are plain script objects: their members, copy() and hideBuiltInItems() work, and no
// onSelect callback is ever called.
#include <string_view>
#include <vector>

#include "movies/script/Vm.h"

namespace kv::script {

namespace {

// The built-in entries, in the order the constructor makes them (for..in lists the newest
// first: "save" to "print").
constexpr std::string_view kBuiltIns[] = {"print", "forward_back", "rewind", "loop", "play", "quality", "zoom", "save"};

Value Arg(Args args, size_t i) { return i < args.size() ? args[i] : Value(); }

// Fills a new menu's members: onSelect, builtInItems (each as `builtIn` gives it) and
// customItems.
template <class BuiltIn>
void FillMenu(Vm& vm, Object* menu, const Value& onSelect, BuiltIn builtIn, ArrayObject* custom) {
    menu->Set(vm, "onSelect", onSelect);
    Object* items = vm.NewObject();
    for (std::string_view name : kBuiltIns) items->Set(vm, name, builtIn(name));
    menu->Set(vm, "builtInItems", Value(items));
    menu->Set(vm, "customItems", Value(custom));
}

// An item's members: caption, onSelect, separatorBefore (false), enabled and visible (true).
void FillItem(Vm& vm, Object* item, Args args) {
    item->Set(vm, "caption", Arg(args, 0));
    item->Set(vm, "onSelect", Arg(args, 1));
    auto flag = [&](size_t i, bool missing) {
        return Value(i < args.size() && !args[i].IsUndefined() ? vm.ToBoolean(args[i]) : missing);
    };
    item->Set(vm, "separatorBefore", flag(2, false));
    item->Set(vm, "enabled", flag(3, true));
    item->Set(vm, "visible", flag(4, true));
}

}  // namespace

void InstallContextMenu(Vm& vm) {
    const uint16_t flags = kDontEnum | kOnlyVersion7Up;

    Object* itemProto = vm.New<Object>(vm.Protos.Object);
    FunctionObject* itemCtor = vm.NewClass(
        [](Vm& vm, const Value& self, Args args) -> Value {
            if (Object* o = self.AsObject()) FillItem(vm, o, args);
            return Value();
        },
        itemProto);
    // copy(): a new item with this one's members.
    itemProto->DefineNative(vm, "copy", [](Vm& vm, const Value& self, Args) -> Value {
        Object* from = self.AsObject();
        if (!from) return Value();
        Object* item = vm.New<Object>(from->Proto());
        const Value members[] = {from->Get(vm, "caption"), from->Get(vm, "onSelect"),
                                 from->Get(vm, "separatorBefore"), from->Get(vm, "enabled"),
                                 from->Get(vm, "visible")};
        FillItem(vm, item, members);
        return Value(item);
    });
    vm.Global->Define(vm, "ContextMenuItem", Value(itemCtor), flags);

    Object* menuProto = vm.New<Object>(vm.Protos.Object);
    FunctionObject* menuCtor = vm.NewClass(
        [](Vm& vm, const Value& self, Args args) -> Value {
            if (Object* o = self.AsObject())
                FillMenu(vm, o, Arg(args, 0), [](std::string_view) { return Value(true); }, vm.NewArray());
            return Value();
        },
        menuProto);
    // copy(): a new menu with the same callback, the built-in entries as they are now and
    // copies of the custom items (items without a copy method are shared).
    menuProto->DefineNative(vm, "copy", [](Vm& vm, const Value& self, Args) -> Value {
        Object* from = self.AsObject();
        if (!from) return Value();
        const Value builtIns = from->Get(vm, "builtInItems");
        std::vector<Value> custom;
        if (auto* list = dynamic_cast<ArrayObject*>(from->Get(vm, "customItems").AsObject())) {
            const std::vector<Value> items = list->Elements;
            vm.CountActions(items.size());
            for (const Value& item : items) {
                const Value copy = vm.GetMember(item, "copy");
                custom.push_back(copy.AsObject() && copy.AsObject()->IsFunction() ? vm.Call(copy, item, {}) : item);
            }
        }
        Object* menu = vm.New<Object>(from->Proto());
        FillMenu(
            vm, menu, from->Get(vm, "onSelect"),
            [&](std::string_view name) { return vm.GetMember(builtIns, name); }, vm.NewArray(std::move(custom)));
        return Value(menu);
    });
    // hideBuiltInItems(): every built-in entry is switched off.
    menuProto->DefineNative(vm, "hideBuiltInItems", [](Vm& vm, const Value& self, Args) -> Value {
        Object* items = vm.GetMember(self, "builtInItems").AsObject();
        if (items)
            for (std::string_view name : kBuiltIns) items->Set(vm, name, Value(false));
        return Value();
    });
    vm.Global->Define(vm, "ContextMenu", Value(menuCtor), flags);
}

}  // namespace kv::script
