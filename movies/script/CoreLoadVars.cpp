// LoadVars: variables as name=value pairs, form-URL-encoded.
#include <string>
#include <vector>

#include "common/Text.h"
#include "movies/script/Broadcaster.h"
#include "movies/script/Vm.h"

namespace kv::script {

namespace {

// Letters and digits stay; every other byte is written %XX.
void AppendEscaped(std::string& out, std::string_view text) {
    static const char kHex[] = "0123456789ABCDEF";
    for (char ch : text) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
            out += ch;
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
}

// '+' is a space; %XX is a byte (a '%' not followed by two hex digits stays as it is).
std::string Unescape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%' && i + 2 < text.size() && HexDigit(text[i + 1]) >= 0 && HexDigit(text[i + 2]) >= 0) {
            out += static_cast<char>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2]));
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

Value Decode(Vm& vm, const Value& self, Args args) {
    Object* target = self.AsObject();
    if (!target || args.empty()) return Value();
    const Str source = vm.ToString(args[0]);
    DecodeVariables(vm, target, source.Text());
    return Value();
}

Value Encode(Vm& vm, const Value& self, Args) {
    Object* source = self.AsObject();
    if (!source) return Value();
    std::vector<Str> keys;
    source->OwnKeys(vm, keys);
    std::string out;
    for (const Str& key : keys) {
        const Value v = source->Get(vm, key.Text());
        const Str text = vm.ToString(v);
        vm.CheckString(out.size() + 3 * (key.Size() + text.Size()) + 2);
        if (!out.empty()) out += '&';
        AppendEscaped(out, key.Text());
        out += '=';
        AppendEscaped(out, text.Text());
    }
    return Value(out);
}

}  // namespace

void DecodeVariables(Vm& vm, Object* target, std::string_view text) {
    while (!text.empty()) {
        const size_t amp = text.find('&');
        const std::string_view pair = text.substr(0, amp);
        text = amp == std::string_view::npos ? std::string_view() : text.substr(amp + 1);
        if (pair.empty()) continue;
        const size_t eq = pair.find('=');
        const std::string name = Unescape(pair.substr(0, eq));
        if (name.empty()) continue;
        const std::string value = eq == std::string_view::npos ? std::string() : Unescape(pair.substr(eq + 1));
        target->Set(vm, name, Value(value));
    }
}

Value LoadThroughHost(Vm& vm, const Value& self, Args args) {
    Object* o = self.AsObject();
    if (!o || args.empty()) return Value(false);
    const Str url = vm.ToString(args[0]);
    o->Set(vm, "loaded", Value(false));
    return Value(vm.GetHost().LoadData(o, url.Text()));
}

NativeFunction OnDataHandler(const char* parse) {
    // What a finished load does with the text it received: undefined when it failed.
    return [parse](Vm& vm, const Value& self, Args args) -> Value {
        Object* o = self.AsObject();
        if (!o) return Value();
        if (args.empty() || args[0].IsUndefined()) {
            const Value failed(false);
            vm.CallMethod(self, "onLoad", Args(&failed, 1));
            return Value();
        }
        vm.CallMethod(self, parse, args.subspan(0, 1));
        o->Set(vm, "loaded", Value(true));
        const Value ok(true);
        vm.CallMethod(self, "onLoad", Args(&ok, 1));
        return Value();
    };
}

void InstallLoadVars(Vm& vm) {
    Object* proto = vm.New<Object>(vm.Protos.Object);
    FunctionObject* ctor = vm.NewClass([](Vm&, const Value&, Args) -> Value { return Value(); }, proto);

    proto->Define(vm, "contentType", Value("application/x-www-form-urlencoded"));
    proto->DefineNative(vm, "decode", Decode);
    proto->DefineNative(vm, "toString", Encode);
    // Loading reads a file beside the movie: onData gets its text on a later frame.
    // Sending goes nowhere: nothing here answers a request.
    auto refuse = [](Vm&, const Value&, Args) -> Value { return Value(false); };
    proto->DefineNative(vm, "load", LoadThroughHost);
    proto->DefineNative(vm, "send", refuse);
    // sendAndLoad(url, receiver): the receiver gets what the URL answers.
    proto->DefineNative(vm, "sendAndLoad", [](Vm& vm, const Value&, Args args) -> Value {
        if (args.size() < 2 || !args[1].AsObject()) return Value(false);
        return LoadThroughHost(vm, args[1], args.subspan(0, 1));
    });
    auto noCount = [](Vm&, const Value&, Args) -> Value { return Value(); };
    proto->DefineNative(vm, "getBytesLoaded", noCount);
    proto->DefineNative(vm, "getBytesTotal", noCount);
    proto->DefineNative(vm, "addRequestHeader", [](Vm& vm, const Value& self, Args args) -> Value {
        Object* o = self.AsObject();
        if (!o || args.empty()) return Value();
        ArrayObject* headers = dynamic_cast<ArrayObject*>(vm.GetMember(self, "_customHeaders").AsObject());
        if (!headers) {
            headers = vm.NewArray();
            o->Define(vm, "_customHeaders", Value(headers));
        }
        // addRequestHeader(name, value) or addRequestHeader([name, value, ...]).
        std::vector<Value> add;
        if (args.size() >= 2 && args[0].IsString() && args[1].IsString()) {
            add = {args[0], args[1]};
        } else if (auto* list = dynamic_cast<ArrayObject*>(args[0].AsObject())) {
            for (size_t i = 0; i + 1 < list->Elements.size(); i += 2)
                if (list->Elements[i].IsString() && list->Elements[i + 1].IsString()) {
                    add.push_back(list->Elements[i]);
                    add.push_back(list->Elements[i + 1]);
                }
        }
        vm.CheckArray(headers->Elements.size() + add.size());
        headers->Elements.insert(headers->Elements.end(), add.begin(), add.end());
        return Value();
    });
    proto->DefineNative(vm, "onData", OnDataHandler("decode"));

    vm.Global->Define(vm, "LoadVars", Value(ctor));
}

}  // namespace kv::script
