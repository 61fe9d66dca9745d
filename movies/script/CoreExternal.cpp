// flash.external.ExternalInterface: the player has no container to talk to, so it says
// it is not available and every call answers null; its text helpers and the functions
// that turn values into the container's XML and back still work.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "movies/script/Vm.h"

namespace kv::script {

namespace {

// The text of the first argument; false (with null as the answer) when there is none.
bool TextArg(Vm& vm, Args args, std::string& out) {
    if (args.empty()) return false;
    out = vm.ToString(args[0]).Text();
    return true;
}

std::string EscapeXml(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (char c : s) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '\'': out += "&apos;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

// Only the five entities, written in lower case, turn back into characters.
std::string UnescapeXml(const std::string& s) {
    static const struct {
        const char* entity;
        char c;
    } kEntities[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&apos;", '\''}, {"&quot;", '"'}};
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        bool replaced = false;
        if (s[i] == '&') {
            for (const auto& e : kEntities) {
                if (s.compare(i, std::char_traits<char>::length(e.entity), e.entity) == 0) {
                    out += e.c;
                    i += std::char_traits<char>::length(e.entity);
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced) out += s[i++];
    }
    return out;
}

// Quotes gain a backslash; nothing else changes.
std::string QuoteForScript(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (char c : s) {
        if (c == '"') out += '\\';
        out += c;
    }
    return out;
}

// The member `name` of `parent` whatever version may see it, made as an empty object
// (seen from version 8 on, as the whole flash package is) when it is missing.
Object* PackageMember(Vm& vm, Object* parent, std::string_view name) {
    for (Property& p : parent->Properties())
        if (p.Name.Text() == name && p.Data.IsObject()) return p.Data.AsObject();
    Object* o = vm.NewObject();
    parent->Define(vm, name, Value(o), kDontEnum | kOnlyVersion8Up);
    return o;
}

// ---- marshalling: values to the container's XML and back -----------------------------------

std::string ToXml(Vm& vm, const Value& v);

// The length a script would read, as a count to loop over (checked against the limits).
size_t CountOf(Vm& vm, const Value& v) {
    const double n = vm.ToInteger(vm.GetMember(v, "length"));
    if (!(n > 0)) return 0;
    const size_t count = static_cast<size_t>(std::min(n, 4294967295.0));
    vm.CheckArray(count);
    vm.CountActions(count);
    return count;
}

void Append(Vm& vm, std::string& out, const std::string& part) {
    vm.CheckString(out.size() + part.size());
    out += part;
}

// <array><property id="0">…</property>…</array>: the members 0 to length - 1.
std::string ArrayToXml(Vm& vm, const Value& v) {
    Vm::DepthGuard guard(vm);
    std::string out = "<array>";
    const size_t count = CountOf(vm, v);
    for (size_t i = 0; i < count; ++i) {
        const std::string id = std::to_string(i);
        Append(vm, out, "<property id=\"" + id + "\">" + ToXml(vm, vm.GetMember(v, id)) + "</property>");
    }
    return out + "</array>";
}

// <arguments>…</arguments>: the members 1 to length - 1 (the first is the function's name).
std::string ArgumentsToXml(Vm& vm, const Value& v) {
    Vm::DepthGuard guard(vm);
    std::string out = "<arguments>";
    const size_t count = CountOf(vm, v);
    for (size_t i = 1; i < count; ++i) Append(vm, out, ToXml(vm, vm.GetMember(v, std::to_string(i))));
    return out + "</arguments>";
}

// <object><property id="name">…</property>…</object>: the members for..in lists.
std::string ObjectToXml(Vm& vm, const Value& v) {
    Vm::DepthGuard guard(vm);
    std::string out = "<object>";
    std::vector<Str> names;
    for (Object* o = v.AsObject(); o; o = o->Proto()) {
        std::vector<Str> own;
        o->OwnKeys(vm, own);
        for (Str& n : own)
            if (std::find(names.begin(), names.end(), n) == names.end()) names.push_back(std::move(n));
    }
    vm.CountActions(names.size());
    for (const Str& name : names)
        Append(vm, out, "<property id=\"" + name.Text() + "\">" + ToXml(vm, vm.GetMember(v, name.Text())) + "</property>");
    return out + "</object>";
}

// One value: its type as the element's name. An empty string is sent as "null"; a
// function cannot be sent and goes as null.
std::string ToXml(Vm& vm, const Value& v) {
    switch (v.GetType()) {
        case Value::Type::Undefined: return "<undefined/>";
        case Value::Type::Null: return "<null/>";
        case Value::Type::Boolean: return v.AsBoolean() ? "<true/>" : "<false/>";
        case Value::Type::Number: return "<number>" + vm.ToString(v).Text() + "</number>";
        case Value::Type::String:
            return "<string>" + (v.AsString().empty() ? std::string("null") : EscapeXml(v.AsString())) + "</string>";
        case Value::Type::Object: break;
    }
    Object* o = v.AsObject();
    if (o->IsFunction()) return "<null/>";
    if (dynamic_cast<ArrayObject*>(o)) return ArrayToXml(vm, v);
    return ObjectToXml(vm, v);
}

Value ToAs(Vm& vm, const Value& node);

// Whether a node's name is `name`: a string, or a String object holding one.
bool NodeNamed(Vm& vm, const Value& node, std::string_view name) {
    const Value n = vm.GetMember(node, "nodeName");
    const Value* text = n.IsString() ? &n : n.AsObject() ? n.AsObject()->PrimitiveValue() : nullptr;
    return text && text->IsString() && text->AsString() == name;
}

// Calls `each` with every child node of `node`.
template <class Each>
void ForEachChild(Vm& vm, const Value& node, Each each) {
    const Value children = vm.GetMember(node, "childNodes");
    if (!children.IsObject()) return;
    const size_t count = CountOf(vm, children);
    for (size_t i = 0; i < count; ++i) each(vm.GetMember(children, std::to_string(i)));
}

// The <property id="…"> children of an <array> or <object> node, as members of `into`.
Value PropertiesToAs(Vm& vm, const Value& node, Object* into) {
    Vm::DepthGuard guard(vm);
    ForEachChild(vm, node, [&](const Value& child) {
        if (!NodeNamed(vm, child, "property")) return;
        const Str id = vm.ToString(vm.GetMember(vm.GetMember(child, "attributes"), "id"));
        into->Set(vm, id.Text(), ToAs(vm, vm.GetMember(child, "firstChild")));
    });
    return Value(into);
}

Value ArgumentsToAs(Vm& vm, const Value& node) {
    Vm::DepthGuard guard(vm);
    std::vector<Value> items;
    ForEachChild(vm, node, [&](const Value& child) { items.push_back(ToAs(vm, child)); });
    return Value(vm.NewArray(std::move(items)));
}

// One node back to a value: by its name; the text of <string> and <number> is their first
// child's. Anything else is undefined.
Value ToAs(Vm& vm, const Value& node) {
    if (!node.IsObject()) return Value();
    if (NodeNamed(vm, node, "null")) return Value::Null();
    if (NodeNamed(vm, node, "true")) return Value(true);
    if (NodeNamed(vm, node, "false")) return Value(false);
    if (NodeNamed(vm, node, "string")) return Value(vm.ToString(vm.GetMember(node, "firstChild")));
    if (NodeNamed(vm, node, "number")) return Value(vm.ToNumber(Value(vm.ToString(vm.GetMember(node, "firstChild")))));
    if (NodeNamed(vm, node, "array")) return PropertiesToAs(vm, node, vm.NewArray());
    if (NodeNamed(vm, node, "object")) return PropertiesToAs(vm, node, vm.NewObject());
    return Value();
}

Value Arg(Args args) { return args.empty() ? Value() : args[0]; }

}  // namespace

void InstallExternalInterface(Vm& vm) {
    Object* external = PackageMember(vm, PackageMember(vm, vm.Global, "flash"), "external");
    FunctionObject* ei =
        vm.NewClass([](Vm&, const Value&, Args) -> Value { return Value(); }, vm.New<Object>(vm.Protos.Object));
    external->Define(vm, "ExternalInterface", Value(ei), kDontEnum);
    ei->Define(vm, "available", Value(false), kDontEnum | kDontDelete | kReadOnly);
    ei->DefineNative(vm, "addCallback", [](Vm&, const Value&, Args) -> Value { return Value(false); });
    ei->DefineNative(vm, "call", [](Vm&, const Value&, Args) -> Value { return Value::Null(); });
    auto text = [&](const char* name, std::string (*f)(const std::string&)) {
        ei->DefineNative(vm, name, [f](Vm& vm, const Value&, Args args) -> Value {
            std::string s;
            if (!TextArg(vm, args, s) || s.empty()) return Value::Null();
            return Value(Str(f(s)));
        });
    };
    text("_escapeXML", EscapeXml);
    text("_unescapeXML", UnescapeXml);
    text("_jsQuoteString", QuoteForScript);

    ei->DefineNative(vm, "_toXML", [](Vm& vm, const Value&, Args args) -> Value { return Value(ToXml(vm, Arg(args))); });
    ei->DefineNative(vm, "_arrayToXML",
                     [](Vm& vm, const Value&, Args args) -> Value { return Value(ArrayToXml(vm, Arg(args))); });
    ei->DefineNative(vm, "_argumentsToXML",
                     [](Vm& vm, const Value&, Args args) -> Value { return Value(ArgumentsToXml(vm, Arg(args))); });
    ei->DefineNative(vm, "_objectToXML",
                     [](Vm& vm, const Value&, Args args) -> Value { return Value(ObjectToXml(vm, Arg(args))); });
    ei->DefineNative(vm, "_toAS", [](Vm& vm, const Value&, Args args) -> Value { return ToAs(vm, Arg(args)); });
    ei->DefineNative(vm, "_arrayToAS", [](Vm& vm, const Value&, Args args) -> Value {
        return PropertiesToAs(vm, Arg(args), vm.NewArray());
    });
    ei->DefineNative(vm, "_objectToAS", [](Vm& vm, const Value&, Args args) -> Value {
        return PropertiesToAs(vm, Arg(args), vm.NewObject());
    });
    ei->DefineNative(vm, "_argumentsToAS",
                     [](Vm& vm, const Value&, Args args) -> Value { return ArgumentsToAs(vm, Arg(args)); });
}

}  // namespace kv::script
