#include "movies/TextFieldObject.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <optional>
#include <numbers>

#include "movies/TimelineClip.h"
#include "movies/script/Clip.h"
#include "movies/script/CoreText.h"

namespace kv::movies {

using script::Args;
using script::Value;

namespace {

// Depths scripts use are offset from the ones the timeline places at.
constexpr int kScriptDepthOffset = 16384;

Value Arg(Args args, size_t i) { return i < args.size() ? args[i] : Value(); }

std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// Line ends as a text field keeps them: "\r\n" and "\n" become "\r".
std::string FieldLineEnds(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') continue;
        out += s[i] == '\n' ? '\r' : s[i];
    }
    return out;
}

std::string EscapeHtml(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else if (c == '&') out += "&amp;";
        else if (c == '"') out += "&quot;";
        else out += c;
    }
    return out;
}

// The format a field has before any script sets one.
script::TextFormatValues DefaultFormat(const std::string& font, double size, uint32_t color) {
    script::TextFormatValues f;
    f.Fields[script::kTfFont] = Value(font);
    f.Fields[script::kTfSize] = Value(size);
    f.Fields[script::kTfColor] = Value(color);
    for (int b : {script::kTfBold, script::kTfItalic, script::kTfUnderline, script::kTfBullet, script::kTfKerning})
        f.Fields[b] = Value(false);
    f.Fields[script::kTfUrl] = Value("");
    f.Fields[script::kTfTarget] = Value("");
    f.Fields[script::kTfAlign] = Value("left");
    for (int n : {script::kTfLeftMargin, script::kTfRightMargin, script::kTfIndent, script::kTfLeading,
                  script::kTfBlockIndent, script::kTfLetterSpacing})
        f.Fields[n] = Value(0.0);
    f.Fields[script::kTfDisplay] = Value("block");
    f.TabStops = std::vector<double>{};
    return f;
}

// A format as a field takes it: margins, indents and leading are never negative.
script::TextFormatValues FieldLimits(script::TextFormatValues f) {
    for (int n : {script::kTfLeftMargin, script::kTfRightMargin, script::kTfIndent, script::kTfBlockIndent,
                  script::kTfLeading}) {
        Value& v = f.Fields[n];
        if (v.IsNumber() && !(v.AsNumber() >= 0)) v = Value(0.0);
    }
    return f;
}

// Decodes the entity that starts at s[i] ('&'); false when it is none we know.
bool DecodeEntity(const std::string& s, size_t& i, std::string& out) {
    const size_t end = s.find(';', i);
    if (end == std::string::npos || end - i > 10) return false;
    const std::string name = s.substr(i + 1, end - i - 1);
    char32_t c = 0;
    if (name == "lt") c = '<';
    else if (name == "gt") c = '>';
    else if (name == "amp") c = '&';
    else if (name == "quot") c = '"';
    else if (name == "apos") c = '\'';
    else if (name == "nbsp") c = 0xA0;
    else if (name.size() > 1 && name[0] == '#') {
        const bool hex = name[1] == 'x' || name[1] == 'X';
        uint32_t n = 0;
        const size_t from = hex ? 2 : 1;
        if (from >= name.size()) return false;
        for (size_t k = from; k < name.size(); ++k) {
            const int d = script::DigitValue(name[k]);
            if (d >= (hex ? 16 : 10)) return false;
            n = n * (hex ? 16 : 10) + static_cast<uint32_t>(d);
            if (n > 0x10FFFF) return false;
        }
        c = n;
    } else {
        return false;
    }
    script::AppendUtf8(out, c);
    i = end + 1;
    return true;
}

// The value of attribute `name` in a tag's text ("font face='a' size=\"3\""); none when absent.
std::optional<std::string> Attribute(const std::string& tag, const char* name) {
    const std::string lower = Lower(tag);
    const std::string key = name;
    size_t at = 0;
    while ((at = lower.find(key, at)) != std::string::npos) {
        size_t p = at + key.size();
        const bool starts = at > 0 && (lower[at - 1] == ' ' || lower[at - 1] == '\t' || lower[at - 1] == '\n');
        while (p < lower.size() && lower[p] == ' ') ++p;
        if (!starts || p >= lower.size() || lower[p] != '=') {
            at += key.size();
            continue;
        }
        ++p;
        while (p < lower.size() && lower[p] == ' ') ++p;
        if (p >= lower.size()) return std::nullopt;
        const char quote = tag[p];
        if (quote == '"' || quote == '\'') {
            const size_t close = tag.find(quote, p + 1);
            return tag.substr(p + 1, (close == std::string::npos ? tag.size() : close) - p - 1);
        }
        size_t q = p;
        while (q < tag.size() && tag[q] != ' ' && tag[q] != '>') ++q;
        return tag.substr(p, q - p);
    }
    return std::nullopt;
}

}  // namespace

std::string HtmlToFieldText(const std::string& html, script::Vm& vm, script::TextFormatValues* format,
                            bool multiline) {
    std::string out;
    // The format is the one in effect at the first character: tags after it do not change it.
    bool frozen = format == nullptr;
    auto number = [&](const std::string& text) { return Value(script::StringToNumber(text, vm.Version())); };
    auto attribute = [&](const std::string& tag, const char* name, int field, bool numeric) {
        if (auto a = Attribute(tag, name)) format->Assign(vm, field, numeric ? number(*a) : Value(*a));
    };
    for (size_t i = 0; i < html.size();) {
        const char c = html[i];
        if (c == '<') {
            const size_t close = html.find('>', i);
            if (close == std::string::npos) break;  // an unclosed tag ends the text
            std::string tag = html.substr(i + 1, close - i - 1);
            i = close + 1;
            const bool ending = !tag.empty() && tag[0] == '/';
            const size_t from = ending ? 1 : 0;
            const size_t stop = tag.find_first_of(" \t\r\n/", from);
            const std::string name = Lower(tag.substr(from, stop == std::string::npos ? std::string::npos : stop - from));
            if (name == "br" || name == "sbr") {
                if (multiline) out += '\r';
            } else if ((name == "p" || name == "li") && ending) {
                if (multiline) out += '\r';
            } else if (!ending && !frozen) {
                if (name == "p") {
                    attribute(tag, "align", script::kTfAlign, false);
                } else if (name == "li") {
                    format->Assign(vm, script::kTfBullet, Value(true));
                } else if (name == "b") {
                    format->Assign(vm, script::kTfBold, Value(true));
                } else if (name == "i") {
                    format->Assign(vm, script::kTfItalic, Value(true));
                } else if (name == "u") {
                    format->Assign(vm, script::kTfUnderline, Value(true));
                } else if (name == "a") {
                    attribute(tag, "href", script::kTfUrl, false);
                    attribute(tag, "target", script::kTfTarget, false);
                } else if (name == "textformat") {
                    attribute(tag, "leftmargin", script::kTfLeftMargin, true);
                    attribute(tag, "rightmargin", script::kTfRightMargin, true);
                    attribute(tag, "indent", script::kTfIndent, true);
                    attribute(tag, "blockindent", script::kTfBlockIndent, true);
                    attribute(tag, "leading", script::kTfLeading, true);
                } else if (name == "font") {
                    attribute(tag, "face", script::kTfFont, false);
                    attribute(tag, "size", script::kTfSize, true);
                    attribute(tag, "letterspacing", script::kTfLetterSpacing, true);
                    if (auto k = Attribute(tag, "kerning")) format->Assign(vm, script::kTfKerning, Value(*k == "1"));
                    if (auto col = Attribute(tag, "color"); col && !col->empty() && (*col)[0] == '#') {
                        uint32_t n = 0;
                        for (size_t k = 1; k < col->size() && k < 7; ++k) {
                            const int d = script::DigitValue((*col)[k]);
                            if (d >= 16) break;
                            n = n * 16 + static_cast<uint32_t>(d);
                        }
                        format->Assign(vm, script::kTfColor, Value(n));
                    }
                }
            }
            continue;
        }
        frozen = true;
        if (c == '&' && DecodeEntity(html, i, out)) continue;
        out += c == '\n' ? '\r' : c;
        ++i;
    }
    vm.CheckString(out.size());
    return out;
}

class TextFieldObject : public script::SelectableText {
public:
    TextFieldObject(script::Object* proto, MoviePlayer& player, std::shared_ptr<TextFieldState> state)
        : SelectableText(proto), player_(player), state_(std::move(state)) {}

    void GetSelection(script::Vm& vm, int& begin, int& end) override {
        const int n = TextLength(vm);
        begin = std::clamp(state_->SelectionBegin, 0, n);
        end = std::clamp(state_->SelectionEnd, 0, n);
    }
    void SetSelection(script::Vm& vm, int begin, int end) override {
        const int n = TextLength(vm);
        state_->SelectionBegin = std::clamp(begin, 0, n);
        state_->SelectionEnd = std::clamp(end, 0, n);
        if (state_->SelectionEnd < state_->SelectionBegin) std::swap(state_->SelectionBegin, state_->SelectionEnd);
    }
    int TextLength(script::Vm& vm) override {
        return static_cast<int>(std::min<size_t>(script::StringLength(CurrentText(vm)), 0x7FFFFFFF));
    }
    bool Present() override { return Placed() != nullptr; }
    // replaceSel: the text takes the place of the selection, and the caret goes after it.
    void ReplaceSelection(script::Vm& vm, const std::string& with) {
        int begin = 0, end = 0;
        GetSelection(vm, begin, end);
        std::u16string units = script::ToUtf16(CurrentText(vm));
        const std::u16string inserted = script::ToUtf16(FieldLineEnds(with));
        units.replace(static_cast<size_t>(begin), static_cast<size_t>(end - begin), inserted);
        vm.CheckString(units.size() * 3);
        SetText(vm, script::ToUtf8(units), false);
        state_->SelectionBegin = state_->SelectionEnd = begin + static_cast<int>(inserted.size());
    }

    bool GetSpecial(script::Vm& vm, std::string_view name, Value& out) override;
    bool SetSpecial(script::Vm& vm, std::string_view name, const Value& v) override;

    TextFieldState& State() { return *state_; }
    PlacedObject* Placed();
    script::ClipObject* Parent() {
        auto owner = state_->Owner.lock();
        return owner && Placed() ? owner->Clip : nullptr;
    }
    std::string DotPath() {
        script::ClipObject* p = Parent();
        return p ? p->DotPath() + "." + Name() : Name();
    }
    std::string TargetPath() {
        script::ClipObject* p = Parent();
        if (!p) return Name();
        const std::string up = p->TargetPath();
        return (up == "/" ? up : up + "/") + Name();
    }
    std::string Name() {
        PlacedObject* p = Placed();
        return p ? p->Name : std::string();
    }
    // The text, read again from the bound variable when it has a value.
    const std::string& CurrentText(script::Vm& vm);
    void SetText(script::Vm& vm, const std::string& text, bool html);
    void SetVariableValue(script::Vm& vm, const std::string& text);
    // Binds the field to its variable: a variable with a value gives the field its text
    // (a variable of an object that is no clip is read this once); an unset one takes
    // the field's first text, when it had any.
    void BindVariable(script::Vm& vm);
    // The object that holds the bound variable (a clip, or an object a dotted path names)
    // and the variable's name in `var`; null when the path names none.
    script::Object* VariableHolder(script::Vm& vm, std::string& var);
    std::string HtmlText(script::Vm& vm);
    // Draws the field as its state says from now on.
    void Redraw();
    void Remove(script::Vm& vm);

    static void Install(MoviePlayer& player);
    static script::Object* Create(MoviePlayer& player, TimelineState& t, const std::string& name, int depth,
                                  double x, double y, double w, double h);
    static void Attach(MoviePlayer& player, TimelineState& owner, PlacedObject& o);

private:
    Value DisplayProperty(script::Vm& vm, int index);
    void SetDisplayProperty(script::Vm& vm, int index, const Value& v);
    MoviePlayer& player_;
    std::shared_ptr<TextFieldState> state_;
};

PlacedObject* TextFieldObject::Placed() {
    auto owner = state_->Owner.lock();
    if (!owner) return nullptr;
    auto it = owner->Objects.find(state_->Depth);
    if (it == owner->Objects.end() || it->second.Field != state_) return nullptr;
    return &it->second;
}

const std::string& TextFieldObject::CurrentText(script::Vm& vm) {
    TextFieldState& s = *state_;
    if (!s.Variable.empty()) {
        if (auto owner = s.Owner.lock()) {
            if (std::optional<std::string> v = player_.Variable(*owner, s.Variable))
                s.Text = s.Html ? HtmlToFieldText(*v, vm, nullptr, s.Multiline) : FieldLineEnds(*v);
        }
    }
    return s.Text;
}

script::Object* TextFieldObject::VariableHolder(script::Vm& vm, std::string& var) {
    TextFieldState& s = *state_;
    auto owner = s.Owner.lock();
    var = s.Variable;
    if (var.empty() || !owner || !owner->Clip) return nullptr;
    size_t p = var.rfind(':');
    if (p == std::string::npos) {
        p = var.rfind('.');
        if (p != std::string::npos && p > 0 && var[p - 1] == '.') p = std::string::npos;
    }
    if (p == std::string::npos) return owner->Clip;
    const std::string path = var.substr(0, p);
    var = var.substr(p + 1);
    if (script::ClipObject* c = script::ResolveClipPath(vm, owner->Clip, path.empty() ? "/" : path)) return c;
    // a path through other objects: "obj.name", "a.b.name"
    if (path.find_first_of(":/") != std::string::npos) return nullptr;
    Value at(static_cast<script::Object*>(owner->Clip));
    size_t start = 0;
    while (at.AsObject()) {
        const size_t dot = path.find('.', start);
        at = vm.GetMember(at, path.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    return at.AsObject();
}

void TextFieldObject::BindVariable(script::Vm& vm) {
    TextFieldState& s = *state_;
    std::string var;
    script::Object* holder = VariableHolder(vm, var);
    Value value;
    if (holder && !var.empty() && holder->TryGetFor(vm, var, Value(holder), value) && !value.IsUndefined()) {
        const std::string text = vm.ToString(value).Text();
        s.Text = s.Html ? HtmlToFieldText(text, vm, nullptr, s.Multiline) : FieldLineEnds(text);
    } else if (!s.InitialText.empty()) {
        s.Text = s.InitialText;
        SetVariableValue(vm, s.Text);
    }
}

void TextFieldObject::SetVariableValue(script::Vm& vm, const std::string& text) {
    std::string var;
    script::Object* target = VariableHolder(vm, var);
    if (target && !var.empty()) target->Set(vm, var, Value(text));
}

void TextFieldObject::SetText(script::Vm& vm, const std::string& text, bool html) {
    TextFieldState& s = *state_;
    if (html && s.Html)
        s.Text = HtmlToFieldText(text, vm, &s.Format, s.Multiline);
    else
        s.Text = FieldLineEnds(text);
    SetVariableValue(vm, s.Text);
    Redraw();
}

std::string TextFieldObject::HtmlText(script::Vm& vm) {
    const std::string& text = CurrentText(vm);
    TextFieldState& s = *state_;
    if (!s.Html) return text;
    const script::TextFormatValues& f = s.Format;
    auto flag = [&](int field) { return f.Fields[field].IsBoolean() && f.Fields[field].AsBoolean(); };
    auto string = [&](int field) { return f.Fields[field].IsString() ? f.Fields[field].AsString() : std::string(); };
    auto number = [&](int field) { return f.Fields[field].IsNumber() ? f.Fields[field].AsNumber() : 0.0; };
    char color[16];
    std::snprintf(color, sizeof color, "#%06X", static_cast<unsigned>(static_cast<uint32_t>(number(script::kTfColor)) & 0xFFFFFFu));
    std::string align = string(script::kTfAlign);
    if (align.empty()) align = "left";
    for (char& c : align) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));

    // the paragraph's block format, when any of it differs from none
    std::string block;
    static constexpr struct {
        int Field;
        const char* Name;
    } kBlock[] = {{script::kTfLeftMargin, "LEFTMARGIN"}, {script::kTfRightMargin, "RIGHTMARGIN"},
                  {script::kTfIndent, "INDENT"},         {script::kTfBlockIndent, "BLOCKINDENT"},
                  {script::kTfLeading, "LEADING"}};
    for (const auto& b : kBlock)
        if (number(b.Field) != 0) block += std::string(" ") + b.Name + "=\"" + script::NumberToString(number(b.Field)) + "\"";
    if (f.TabStops && !f.TabStops->empty()) {
        std::string stops;
        for (double t : *f.TabStops) stops += (stops.empty() ? "" : ",") + script::NumberToString(t);
        block += " TABSTOPS=\"" + stops + "\"";
    }
    const bool bullet = flag(script::kTfBullet);
    const std::string url = string(script::kTfUrl);

    std::string out;
    size_t start = 0;
    while (true) {
        const size_t end = text.find('\r', start);
        // a line break that ends the text starts no further paragraph
        if (end == std::string::npos && start > 0 && start == text.size()) break;
        const std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        std::string inner = EscapeHtml(line);
        if (flag(script::kTfUnderline)) inner = "<U>" + inner + "</U>";
        if (flag(script::kTfItalic)) inner = "<I>" + inner + "</I>";
        if (flag(script::kTfBold)) inner = "<B>" + inner + "</B>";
        if (!url.empty())
            inner = "<A HREF=\"" + EscapeHtml(url) + "\" TARGET=\"" + EscapeHtml(string(script::kTfTarget)) + "\">" + inner + "</A>";
        std::string paragraph = std::string(bullet ? "<LI>" : "<P ALIGN=\"" + align + "\">") + "<FONT FACE=\"" +
                                EscapeHtml(string(script::kTfFont)) + "\" SIZE=\"" +
                                script::NumberToString(number(script::kTfSize)) + "\" COLOR=\"" + color +
                                "\" LETTERSPACING=\"" + script::NumberToString(number(script::kTfLetterSpacing)) +
                                "\" KERNING=\"" + (flag(script::kTfKerning) ? "1" : "0") + "\">" + inner + "</FONT>" +
                                (bullet ? "</LI>" : "</P>");
        out += block.empty() ? paragraph : "<TEXTFORMAT" + block + ">" + paragraph + "</TEXTFORMAT>";
        vm.CheckString(out.size());
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return out;
}

void TextFieldObject::Redraw() {
    PlacedObject* p = Placed();
    if (!p || !p->Body) return;
    const auto* before = std::get_if<EditText>(&p->Body->Body);
    if (!before) return;
    const TextFieldState& s = *state_;
    auto c = std::make_shared<Character>();
    EditText e = *before;
    e.Bounds = s.Bounds;
    e.Border = s.Border;
    e.WordWrap = s.WordWrap;
    e.Multiline = s.Multiline;
    // a bound variable that has a value is drawn as the player reads it each frame
    e.Html = s.Html;
    e.VariableName = s.Variable;
    std::string text = s.Text;
    std::replace(text.begin(), text.end(), '\r', '\n');
    e.InitialText = std::move(text);
    const Value& color = s.Format.Fields[script::kTfColor];
    if (color.IsNumber()) {
        const uint32_t rgb = static_cast<uint32_t>(color.AsNumber());
        e.Color = Rgba{static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8), static_cast<uint8_t>(rgb), e.Color.A};
    }
    c->Body = std::move(e);
    p->Body = std::move(c);
}

void TextFieldObject::Remove(script::Vm& vm) {
    auto owner = state_->Owner.lock();
    if (!owner || !Placed() || state_->Depth < kScriptDepthOffset) return;  // only fields scripts made
    player_.RemoveObject(*owner, state_->Depth);
}

Value TextFieldObject::DisplayProperty(script::Vm& vm, int index) {
    PlacedObject* p = Placed();
    if (!p) return Value();
    const Matrix& m = p->Placement;
    const TwipsRect& b = state_->Bounds;
    auto extent = [&](bool horizontal) {
        // the box's bounds in the parent's space
        float lo = 0, hi = 0;
        bool first = true;
        for (const PointF& corner : {PointF{float(b.XMin), float(b.YMin)}, PointF{float(b.XMax), float(b.YMin)},
                                     PointF{float(b.XMin), float(b.YMax)}, PointF{float(b.XMax), float(b.YMax)}}) {
            const PointF q = m.Apply(corner);
            const float v = horizontal ? q.X : q.Y;
            lo = first ? v : std::min(lo, v);
            hi = first ? v : std::max(hi, v);
            first = false;
        }
        return std::round(hi - lo) / 20.0;
    };
    switch (index) {
        // a field stands where its box's top left corner is
        case script::kPropX: return Value(std::round(m.Apply(PointF{float(b.XMin), float(b.YMin)}).X) / 20.0);
        case script::kPropY: return Value(std::round(m.Apply(PointF{float(b.XMin), float(b.YMin)}).Y) / 20.0);
        case script::kPropXScale: return Value(std::sqrt(double(m.A) * m.A + double(m.B) * m.B) * 100.0);
        case script::kPropYScale: return Value(std::sqrt(double(m.C) * m.C + double(m.D) * m.D) * 100.0);
        case script::kPropRotation: return Value(std::atan2(double(m.B), double(m.A)) * 180.0 / std::numbers::pi);
        case script::kPropAlpha: return Value(p->Colors.Mul[3] * 100.0);
        case script::kPropFocusRect: return Value::Null();
        case script::kPropVisible: return Value(p->Visible);
        case script::kPropWidth: return Value(extent(true));
        case script::kPropHeight: return Value(extent(false));
        case script::kPropTarget: return Value(TargetPath());
        case script::kPropName: return Value(p->Name);
        case script::kPropHighQuality: return Value(1.0);
        case script::kPropQuality: return Value("HIGH");
        case script::kPropSoundBufTime: return Value(5.0);
        case script::kPropXMouse:
        case script::kPropYMouse: return Value(0.0);
        default: return Value();
    }
}

void TextFieldObject::SetDisplayProperty(script::Vm& vm, int index, const Value& v) {
    PlacedObject* p = Placed();
    if (!p) return;
    if (index == script::kPropName) {
        p->Name = vm.ToString(v).Text();
        return;
    }
    if (index == script::kPropVisible) {
        p->Visible = vm.ToBoolean(v);
        p->ScriptControlled = true;
        return;
    }
    const double n = vm.ToNumber(v);
    if (!std::isfinite(n)) return;
    Matrix& m = p->Placement;
    const double sx = std::sqrt(double(m.A) * m.A + double(m.B) * m.B);
    const double sy = std::sqrt(double(m.C) * m.C + double(m.D) * m.D);
    const double rot = std::atan2(double(m.B), double(m.A));
    auto compose = [&](double scaleX, double scaleY, double angle) {
        m.A = static_cast<float>(scaleX * std::cos(angle));
        m.B = static_cast<float>(scaleX * std::sin(angle));
        m.C = static_cast<float>(-scaleY * std::sin(angle));
        m.D = static_cast<float>(scaleY * std::cos(angle));
    };
    TwipsRect& b = state_->Bounds;
    // whole twips, cut toward zero
    auto twips = [](double d) { return static_cast<int32_t>(std::clamp(std::trunc(d), -1e9, 1e9)); };
    p->ScriptControlled = true;
    switch (index) {
        // whole twips, cut toward zero
        case script::kPropX: m.Tx = static_cast<float>(std::trunc(std::clamp(n * 20.0, -1e9, 1e9)) - (m.A * b.XMin + m.C * b.YMin)); break;
        case script::kPropY: m.Ty = static_cast<float>(std::trunc(std::clamp(n * 20.0, -1e9, 1e9)) - (m.B * b.XMin + m.D * b.YMin)); break;
        case script::kPropXScale: compose(n / 100.0, sy, rot); break;
        case script::kPropYScale: compose(sx, n / 100.0, rot); break;
        case script::kPropRotation: compose(sx, sy, n * std::numbers::pi / 180.0); break;
        case script::kPropAlpha: p->Colors.Mul[3] = static_cast<float>(n / 100.0); break;
        // the box changes size; its scale stays
        case script::kPropWidth:
            if (n >= 0 && sx > 0) b.XMax = b.XMin + twips(n * 20.0 / sx);
            break;
        case script::kPropHeight:
            if (n >= 0 && sy > 0) b.YMax = b.YMin + twips(n * 20.0 / sy);
            break;
        default: break;
    }
    Redraw();
}

bool TextFieldObject::GetSpecial(script::Vm& vm, std::string_view name, Value& out) {
    if (!name.empty() && name[0] == '_') {
        const int index = script::ClipPropertyIndex(name);
        if (index >= 0) {
            out = DisplayProperty(vm, index);
            return true;
        }
        if (vm.SameName(name, "_parent")) {
            script::ClipObject* p = Parent();
            out = p ? Value(static_cast<script::Object*>(p)) : Value();
            return true;
        }
        return false;
    }
    TextFieldState& s = *state_;
    auto is = [&](const char* n) { return vm.SameName(name, n); };
    auto color = [](uint32_t c) { return Value(c & 0xFFFFFFu); };
    if (is("text")) out = Value(CurrentText(vm));
    else if (is("htmlText")) out = Value(HtmlText(vm));
    else if (is("html")) out = Value(s.Html);
    else if (is("length")) out = Value(static_cast<double>(script::StringLength(CurrentText(vm))));
    else if (is("variable")) out = s.Variable.empty() ? Value::Null() : Value(s.Variable);
    else if (is("type")) out = Value(s.Input ? "input" : "dynamic");
    else if (is("border")) out = Value(s.Border);
    else if (is("borderColor")) out = color(s.BorderColor);
    else if (is("background")) out = Value(s.Background);
    else if (is("backgroundColor")) out = color(s.BackgroundColor);
    else if (is("textColor")) {
        const Value& c = s.Format.Fields[script::kTfColor];
        out = c.IsNumber() ? c : Value(0.0);
    } else if (is("multiline")) out = Value(s.Multiline);
    else if (is("wordWrap")) out = Value(s.WordWrap);
    else if (is("maxChars")) out = s.MaxChars > 0 ? Value(s.MaxChars) : Value::Null();
    else if (is("selectable")) out = Value(s.Selectable);
    else if (is("embedFonts")) out = Value(s.EmbedFonts);
    else if (is("password")) out = Value(s.Password);
    else if (is("condenseWhite")) out = Value(s.CondenseWhiteSpace);
    else if (is("autoSize")) out = Value(s.AutoSize);
    else return false;
    return true;
}

bool TextFieldObject::SetSpecial(script::Vm& vm, std::string_view name, const Value& v) {
    if (!name.empty() && name[0] == '_') {
        const int index = script::ClipPropertyIndex(name);
        if (index < 0) return false;
        SetDisplayProperty(vm, index, v);
        return true;
    }
    TextFieldState& s = *state_;
    auto is = [&](const char* n) { return vm.SameName(name, n); };
    auto color = [&]() { return vm.ToUint32(v) & 0xFFFFFFu; };
    if (is("text")) SetText(vm, vm.ToString(v).Text(), false);
    else if (is("htmlText")) SetText(vm, vm.ToString(v).Text(), true);
    else if (is("html")) s.Html = vm.ToBoolean(v);
    else if (is("length")) {
        // read-only
    } else if (is("variable")) {
        s.Variable = v.IsNullish() ? std::string() : vm.ToString(v).Text();
        if (s.Variable.empty()) return true;
        // the field takes the variable's value; a variable without one takes the field's
        // first text, when it had any
        BindVariable(vm);
        Redraw();
    } else if (is("type")) {
        const std::string t = Lower(vm.ToString(v).Text());
        if (t == "input") s.Input = true;
        else if (t == "dynamic") s.Input = false;
    } else if (is("border")) {
        s.Border = vm.ToBoolean(v);
        Redraw();
    } else if (is("borderColor")) s.BorderColor = color();
    else if (is("background")) s.Background = vm.ToBoolean(v);
    else if (is("backgroundColor")) s.BackgroundColor = color();
    else if (is("textColor")) {
        const uint32_t c = color();
        s.Format.Fields[script::kTfColor] = Value(c);
        s.NewFormat.Fields[script::kTfColor] = Value(c);
        Redraw();
    } else if (is("multiline")) s.Multiline = vm.ToBoolean(v);
    else if (is("wordWrap")) s.WordWrap = vm.ToBoolean(v);
    else if (is("maxChars")) {
        const double n = v.IsNullish() ? 0 : vm.ToInteger(v);
        s.MaxChars = n > 0 ? static_cast<int>(std::min(n, 2147483647.0)) : 0;
    } else if (is("selectable")) s.Selectable = vm.ToBoolean(v);
    else if (is("embedFonts")) s.EmbedFonts = vm.ToBoolean(v);
    else if (is("password")) s.Password = vm.ToBoolean(v);
    else if (is("condenseWhite")) s.CondenseWhiteSpace = vm.ToBoolean(v);
    else if (is("autoSize")) {
        if (v.IsBoolean()) {
            s.AutoSize = v.AsBoolean() ? "left" : "none";
        } else {
            const std::string a = Lower(vm.ToString(v).Text());
            if (a == "left" || a == "right" || a == "center" || a == "none") s.AutoSize = a;
            else s.AutoSize = "none";
        }
    } else return false;
    return true;
}

void TextFieldObject::Attach(MoviePlayer& player, TimelineState& owner, PlacedObject& o) {
    const auto* edit = o.Body ? std::get_if<EditText>(&o.Body->Body) : nullptr;
    if (!edit) return;
    script::Vm& vm = player.Machine();
    auto s = std::make_shared<TextFieldState>();
    s->Owner = owner.weak_from_this();
    s->Depth = o.Depth;
    s->Bounds = edit->Bounds;
    s->Html = edit->Html;
    s->Border = edit->Border;
    s->Multiline = edit->Multiline;
    s->WordWrap = edit->WordWrap;
    s->EmbedFonts = edit->UseOutlines;
    s->HasFont = edit->HasFont;
    s->FontId = edit->FontId;
    s->Variable = edit->VariableName;
    s->Password = edit->Password;
    s->Input = !edit->ReadOnly;
    s->Selectable = !edit->NoSelect;
    s->MaxChars = edit->MaxLength;
    if (edit->AutoSize) s->AutoSize = "left";
    std::string font = "Times New Roman";
    if (edit->HasFont)
        if (const auto& fc = player.FindCharacter(edit->FontId))
            if (const auto* f = std::get_if<Font>(&fc->Body); f && !f->Name.empty()) font = f->Name;
    s->Format = DefaultFormat(font, edit->HasFont ? std::floor(edit->Height / 20.0) : 12.0,
                              (uint32_t{edit->Color.R} << 16) | (uint32_t{edit->Color.G} << 8) | edit->Color.B);
    static const char* const kAligns[] = {"left", "right", "center", "justify"};
    s->Format.Fields[script::kTfAlign] = Value(kAligns[edit->Align & 3]);
    s->Format.Fields[script::kTfLeftMargin] = Value(std::floor(edit->LeftMargin / 20.0));
    s->Format.Fields[script::kTfRightMargin] = Value(std::floor(edit->RightMargin / 20.0));
    s->Format.Fields[script::kTfIndent] = Value(std::floor(edit->Indent / 20.0));
    s->Format.Fields[script::kTfLeading] = Value(std::floor(edit->Leading / 20.0));
    s->NewFormat = s->Format;
    if (edit->Html && !edit->HtmlText.empty())
        s->Text = HtmlToFieldText(edit->HtmlText, vm, &s->Format, s->Multiline);
    else
        s->Text = FieldLineEnds(edit->InitialText);
    s->InitialText = s->Text;

    Object* proto = nullptr;
    if (Object* ctor = vm.Global->Get(vm, "TextField").AsObject()) proto = ctor->Get(vm, "prototype").AsObject();
    auto* field = vm.New<TextFieldObject>(proto ? proto : vm.Protos.Object, player, s);
    s->Script = field;
    o.Field = s;
    if (!s->Variable.empty() && owner.Clip) {
        // a variable with a value shows it; a field with text gives an unset variable its text
        // (a watcher or setter a script put on the variable may throw: the field stays as it is)
        try {
            field->BindVariable(vm);
        } catch (const script::ScriptThrow&) {
        } catch (const script::ScriptAbort&) {
        }
    }
}

script::Object* TextFieldObject::Create(MoviePlayer& player, TimelineState& t, const std::string& name, int depth,
                                        double x, double y, double w, double h) {
    const int internal = depth + kScriptDepthOffset;
    if (internal < 0 || internal > 65535) return nullptr;
    // whole pixels; a negative size counts as positive
    auto twips = [](double d) {
        return static_cast<int32_t>(std::isfinite(d) ? std::clamp(std::trunc(d), -1e7, 1e7) * 20.0 : 0.0);
    };
    auto c = std::make_shared<Character>();
    EditText e;
    e.Bounds = {0, std::abs(twips(w)), 0, std::abs(twips(h))};
    e.Height = 240;
    e.ReadOnly = true;  // a dynamic field
    c->Body = std::move(e);
    PlacedObject o;
    o.Depth = static_cast<uint16_t>(internal);
    o.Body = c;
    o.Name = name;
    o.Placement.Tx = static_cast<float>(twips(x));
    o.Placement.Ty = static_cast<float>(twips(y));
    player.RemoveObject(t, o.Depth);
    Attach(player, t, o);
    if (!o.Field) return nullptr;
    script::Object* made = o.Field->Script;
    t.Objects.insert_or_assign(o.Depth, std::move(o));
    return made;
}

void TextFieldObject::Install(MoviePlayer& player) {
    script::Vm& vm = player.Machine();
    script::InstallTextFormat(vm);
    script::Object* proto = vm.New<script::Object>(vm.Protos.Object);
    script::FunctionObject* ctor = vm.NewClass([](script::Vm&, const Value&, Args) -> Value { return Value(); }, proto);
    vm.Global->Define(vm, "TextField", Value(static_cast<script::Object*>(ctor)));

    auto method = [&](const char* name, std::function<Value(script::Vm&, TextFieldObject*, Args)> f) {
        proto->DefineNative(vm, name, [f](script::Vm& vm, const Value& self, Args args) -> Value {
            auto* field = dynamic_cast<TextFieldObject*>(self.AsObject());
            if (!field) return Value();
            return f(vm, field, args);
        });
    };
    method("toString", [](script::Vm&, TextFieldObject* f, Args) { return Value(f->DotPath()); });
    method("getDepth", [](script::Vm&, TextFieldObject* f, Args) {
        return f->Placed() ? Value(static_cast<int>(f->State().Depth) - kScriptDepthOffset) : Value();
    });
    method("removeTextField", [](script::Vm& vm, TextFieldObject* f, Args) {
        f->Remove(vm);
        return Value();
    });
    method("replaceSel", [](script::Vm& vm, TextFieldObject* f, Args args) {
        if (!args.empty()) f->ReplaceSelection(vm, vm.ToString(args[0]).Text());
        return Value();
    });
    method("getTextFormat", [](script::Vm& vm, TextFieldObject* f, Args) {
        return Value(static_cast<script::Object*>(script::NewTextFormat(vm, f->State().Format)));
    });
    method("getNewTextFormat", [](script::Vm& vm, TextFieldObject* f, Args) {
        return Value(static_cast<script::Object*>(script::NewTextFormat(vm, f->State().NewFormat)));
    });
    // setTextFormat([begin, [end,]] format): the field keeps one format for all its text;
    // a field without text has no characters to format.
    method("setTextFormat", [](script::Vm& vm, TextFieldObject* f, Args args) {
        if (args.empty() || f->CurrentText(vm).empty()) return Value();
        if (const script::TextFormatValues* tf = script::TextFormatOf(args.back())) {
            f->State().Format.Merge(FieldLimits(*tf));
            f->Redraw();
        }
        return Value();
    });
    method("setNewTextFormat", [](script::Vm&, TextFieldObject* f, Args args) {
        if (const script::TextFormatValues* tf = script::TextFormatOf(Arg(args, 0))) f->State().NewFormat.Merge(FieldLimits(*tf));
        return Value();
    });

    // createTextField(name, depth, x, y, width, height): the field (undefined before version 8).
    vm.Protos.MovieClip->DefineNative(vm, "createTextField", [&player](script::Vm& vm, const Value& self, Args args) -> Value {
        auto* clip = dynamic_cast<TimelineClip*>(self.AsObject());
        if (!clip || clip->Removed() || args.size() < 6) return Value();
        std::shared_ptr<TimelineState> t = clip->Timeline();
        if (!t) return Value();
        script::Object* made = Create(player, *t, vm.ToString(args[0]).Text(), vm.ToInt32(args[1]), vm.ToNumber(args[2]),
                                      vm.ToNumber(args[3]), vm.ToNumber(args[4]), vm.ToNumber(args[5]));
        return made && vm.Version() >= 8 ? Value(made) : Value();
    });
}

void AttachTextField(MoviePlayer& player, TimelineState& owner, PlacedObject& o) {
    TextFieldObject::Attach(player, owner, o);
}

script::Object* FindTextField(script::Vm& vm, const TimelineState& t, std::string_view name) {
    for (const auto& [depth, o] : t.Objects)
        if (o.Field && o.Field->Script && vm.SameName(o.Name, name)) return o.Field->Script;
    return nullptr;
}

void InstallTextFields(MoviePlayer& player) { TextFieldObject::Install(player); }

}  // namespace kv::movies
