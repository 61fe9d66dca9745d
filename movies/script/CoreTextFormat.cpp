// TextFormat and Selection.
#include <algorithm>
#include <cmath>

#include "movies/script/Broadcaster.h"
#include "movies/script/Clip.h"
#include "movies/script/CoreText.h"
#include "movies/script/TextFormat.h"
#include "movies/script/Vm.h"

namespace kv::script {

namespace {

constexpr const char* kFieldNames[kTextFormatFieldCount] = {
    "font", "size", "color", "bold", "italic", "underline", "url", "target", "align", "leftMargin",
    "rightMargin", "indent", "leading", "blockIndent", "bullet", "kerning", "letterSpacing", "tabStops", "display",
};
// The order a for..in lists them.
constexpr int kListOrder[] = {
    kTfDisplay, kTfTabStops, kTfBlockIndent, kTfLeading, kTfIndent, kTfRightMargin, kTfLeftMargin,
    kTfAlign, kTfUnderline, kTfItalic, kTfBold, kTfTarget, kTfUrl, kTfColor, kTfSize, kTfFont,
    kTfLetterSpacing, kTfKerning, kTfBullet,
};
// Longer font names are cut to this many characters.
constexpr size_t kMaxFontLength = 64;

Value Arg(Args args, size_t i) { return i < args.size() ? args[i] : Value(); }

std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

class SelectionObject : public Object {
public:
    using Object::Object;
    Value Focus = Value::Null();
    void Trace(Tracer& t) override {
        Object::Trace(t);
        t.Mark(Focus);
    }
};

SelectionObject* SelectionOf(Vm& vm) {
    Property* p = vm.Global->FindOwn(vm, "Selection");
    return p ? dynamic_cast<SelectionObject*>(p->Data.AsObject()) : nullptr;
}

// Calls obj[method](arg) when obj has such a function.
void CallHandler(Vm& vm, const Value& obj, const char* method, const Value& arg) {
    Object* o = obj.AsObject();
    if (!o) return;
    Value f;
    if (!o->TryGetFor(vm, method, obj, f) || !f.AsObject() || !f.AsObject()->IsFunction()) return;
    Value a[1] = {arg};
    vm.Call(f, obj, Args(a, 1));
}

}  // namespace

int TextFormatFieldIndex(Vm& vm, std::string_view name) {
    for (int i = 0; i < kTextFormatFieldCount; ++i)
        if (vm.SameName(name, kFieldNames[i])) return i;
    return -1;
}

const char* TextFormatFieldName(int field) {
    return field >= 0 && field < kTextFormatFieldCount ? kFieldNames[field] : "";
}

void TextFormatValues::Assign(Vm& vm, int field, const Value& v) {
    if (field < 0 || field >= kTextFormatFieldCount) return;
    if (field == kTfTabStops) {
        if (v.IsNullish()) {
            TabStops.reset();
            return;
        }
        std::vector<double> stops;
        if (Object* o = v.AsObject()) {
            const double n = vm.ToInteger(o->Get(vm, "length"));
            const size_t count = n > 0 ? static_cast<size_t>(std::min(n, 1e6)) : 0;
            vm.CheckArray(count);
            for (size_t i = 0; i < count; ++i) stops.push_back(vm.ToInteger(o->Get(vm, std::to_string(i))));
        }
        TabStops = std::move(stops);
        return;
    }
    Value& slot = Fields[field];
    if (v.IsNullish()) {
        // display is never unset: it goes back to its default; an alignment stays
        if (field != kTfAlign) slot = field == kTfDisplay ? Value("block") : Value::Null();
        return;
    }
    switch (field) {
        case kTfFont: {
            std::u16string units = ToUtf16(vm.ToString(v).Text());
            if (units.size() > kMaxFontLength) units.resize(kMaxFontLength);
            slot = Value(ToUtf8(units));
            break;
        }
        case kTfUrl:
        case kTfTarget: slot = Value(vm.ToString(v)); break;
        case kTfSize:
        case kTfLeftMargin:
        case kTfRightMargin:
        case kTfIndent:
        case kTfLeading:
        case kTfBlockIndent: slot = Value(static_cast<double>(vm.ToInt32(v))); break;
        case kTfLetterSpacing: {
            const double n = vm.ToNumber(v);
            slot = Value(std::isfinite(n) ? n : 0.0);
            break;
        }
        case kTfColor: slot = Value(vm.ToUint32(v)); break;
        case kTfBold:
        case kTfItalic:
        case kTfUnderline:
        case kTfBullet:
        case kTfKerning: slot = Value(vm.ToBoolean(v)); break;
        case kTfAlign: {
            const std::string a = Lower(vm.ToString(v).Text());
            if (a == "left" || a == "right" || a == "center" || a == "justify") slot = Value(a);
            break;  // an unknown alignment leaves the field as it was
        }
        case kTfDisplay: {
            const std::string d = vm.ToString(v).Text();  // the words in lower case only
            slot = Value(d == "inline" || d == "none" ? d : std::string("block"));
            break;
        }
        default: break;
    }
}

Value TextFormatValues::Read(Vm& vm, int field) const {
    if (field == kTfTabStops) {
        if (!TabStops) return Value::Null();
        std::vector<Value> items;
        for (double d : *TabStops) items.emplace_back(d);
        return Value(static_cast<Object*>(vm.NewArray(std::move(items))));
    }
    if (field < 0 || field >= kTextFormatFieldCount) return Value();
    return Fields[field];
}

void TextFormatValues::Merge(const TextFormatValues& other) {
    for (int i = 0; i < kTextFormatFieldCount; ++i)
        if (i != kTfTabStops && !other.Fields[i].IsNull()) Fields[i] = other.Fields[i];
    if (other.TabStops) TabStops = other.TabStops;
}

bool TextFormatObject::GetSpecial(Vm& vm, std::string_view name, Value& out) {
    const int field = TextFormatFieldIndex(vm, name);
    if (field < 0) return false;
    out = Format.Read(vm, field);
    return true;
}

bool TextFormatObject::SetSpecial(Vm& vm, std::string_view name, const Value& v) {
    const int field = TextFormatFieldIndex(vm, name);
    if (field < 0) return false;
    Format.Assign(vm, field, v);
    // set one by one (not through the constructor), margins, indents and leading are never negative
    if (field == kTfLeftMargin || field == kTfRightMargin || field == kTfIndent || field == kTfLeading ||
        field == kTfBlockIndent) {
        Value& n = Format.Fields[field];
        if (n.IsNumber() && n.AsNumber() < 0) n = Value(0.0);
    }
    return true;
}

void TextFormatObject::OwnKeys(Vm& vm, std::vector<Str>& out) {
    Object::OwnKeys(vm, out);
    for (int field : kListOrder) out.push_back(Str(kFieldNames[field]));
}

TextFormatObject* NewTextFormat(Vm& vm, const TextFormatValues& values) {
    Object* proto = nullptr;
    if (Object* ctor = vm.Global->Get(vm, "TextFormat").AsObject()) proto = ctor->Get(vm, "prototype").AsObject();
    auto* o = vm.New<TextFormatObject>(proto ? proto : vm.Protos.Object);
    o->Format = values;
    return o;
}

const TextFormatValues* TextFormatOf(const Value& v) {
    auto* o = dynamic_cast<TextFormatObject*>(v.AsObject());
    return o ? &o->Format : nullptr;
}

Value FocusedObject(Vm& vm) {
    SelectionObject* s = SelectionOf(vm);
    if (!s) return Value::Null();
    // an object taken off its display list loses the focus
    Object* o = s->Focus.AsObject();
    bool gone = false;
    if (o && o->IsClip()) gone = static_cast<ClipObject*>(o)->Removed();
    else if (auto* text = dynamic_cast<SelectableText*>(o)) gone = !text->Present();
    if (gone) SetFocusedObject(vm, Value::Null());
    return s->Focus;
}

void SetFocusedObject(Vm& vm, const Value& target) {
    SelectionObject* s = SelectionOf(vm);
    if (!s) return;
    Value old = s->Focus;
    Value next = target.AsObject() ? target : Value::Null();
    // a text field given the focus (again) has all its text selected
    if (auto* text = dynamic_cast<SelectableText*>(next.AsObject())) text->SetSelection(vm, 0, text->TextLength(vm));
    if (old.AsObject() == next.AsObject()) return;
    s->Focus = next;
    CallHandler(vm, old, "onKillFocus", next);
    CallHandler(vm, next, "onSetFocus", old);
    Value a[2] = {old, next};
    Broadcast(vm, s, "onSetFocus", Args(a, 2));
}

void InstallTextFormat(Vm& vm) {
    Object* proto = vm.New<Object>(vm.Protos.Object);
    FunctionObject* ctor = vm.NewClass([](Vm&, const Value&, Args) -> Value { return Value(); }, proto);
    ctor->NativeConstruct = [](Vm& vm, Object* p, Args args) -> Object* {
        auto* o = vm.New<TextFormatObject>(p);
        for (int i = 0; i <= kTfLeading && static_cast<size_t>(i) < args.size(); ++i) o->Format.Assign(vm, i, args[i]);
        o->Format.Fields[kTfDisplay] = Value("block");
        return o;
    };
    vm.Global->Define(vm, "TextFormat", Value(static_cast<Object*>(ctor)));

    auto* selection = vm.New<SelectionObject>(vm.Protos.Object);
    InitializeBroadcaster(vm, selection);
    // The focus as its target path; null when nothing has it.
    selection->DefineNative(vm, "getFocus", [](Vm& vm, const Value&, Args) -> Value {
        Value f = FocusedObject(vm);
        if (!f.AsObject()) return Value::Null();
        return Value(vm.ToString(f));
    });
    selection->DefineNative(vm, "setFocus", [](Vm& vm, const Value&, Args args) -> Value {
        Value target = Arg(args, 0);
        if (target.IsString()) {
            // a target path: a clip, else a member of the root (a text field)
            ClipObject* root = vm.GetHost().Level(0);
            Value found;
            if (root) {
                ClipObject* c = ResolveClipPath(vm, root, target.AsString());
                found = c ? Value(static_cast<Object*>(c)) : vm.GetMember(Value(static_cast<Object*>(root)), target.AsString());
            }
            if (!found.AsObject()) return Value(false);
            target = found;
        }
        if (target.IsNullish()) {
            SetFocusedObject(vm, Value::Null());
            return Value(true);
        }
        if (!target.AsObject()) return Value(false);
        SetFocusedObject(vm, target);
        return Value(true);
    });
    // The selection in the text field that has the focus; -1 when none has it.
    auto index = [](int which) {
        return [which](Vm& vm, const Value&, Args) -> Value {
            auto* text = dynamic_cast<SelectableText*>(FocusedObject(vm).AsObject());
            if (!text) return Value(-1);
            int begin = 0, end = 0;
            text->GetSelection(vm, begin, end);
            return Value(which == 0 ? begin : end);
        };
    };
    selection->DefineNative(vm, "getBeginIndex", index(0));
    selection->DefineNative(vm, "getEndIndex", index(1));
    selection->DefineNative(vm, "getCaretIndex", index(1));
    selection->DefineNative(vm, "setSelection", [](Vm& vm, const Value&, Args args) -> Value {
        if (auto* text = dynamic_cast<SelectableText*>(FocusedObject(vm).AsObject()))
            text->SetSelection(vm, vm.ToInt32(Arg(args, 0)), vm.ToInt32(Arg(args, 1)));
        return Value();
    });
    vm.Global->Define(vm, "Selection", Value(static_cast<Object*>(selection)));
}

}  // namespace kv::script
