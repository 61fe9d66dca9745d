// flash.external.ExternalInterface: the player has no container to talk to, so it says
// it is not available and every call answers null; its text helpers still work.
#include <string>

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

}  // namespace

void InstallExternalInterface(Vm& vm) {
    Object* external = PackageMember(vm, PackageMember(vm, vm.Global, "flash"), "external");
    FunctionObject* ei = vm.NewNative([](Vm&, const Value&, Args) -> Value { return Value(); });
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
}

}  // namespace kv::script
