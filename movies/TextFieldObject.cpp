#include "movies/TextFieldObject.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <optional>
#include <numbers>

#include "movies/Filters.h"
#include "movies/MovieText.h"
#include "movies/TextLayout.h"
#include "movies/TimelineClip.h"
#include "movies/script/Clip.h"
#include "movies/script/CoreText.h"

namespace kv::movies {

using script::Args;
using script::Value;

namespace {

// The member that holds a field's style sheet (kept on the object so that it is traced).
constexpr const char* kStyleSheetMember = "__styleSheet";

// Depths scripts use are offset from the ones the timeline places at.
constexpr int kScriptDepthOffset = 16384;
// The depths scripts can place at, as they name them.
constexpr int64_t kLowestScriptDepth = -16384, kHighestScriptDepth = 2130690044;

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

}  // namespace

// Whether a field of two formats is unset in both or has the same value in both.
bool SameFormatField(const script::TextFormatValues& a, const script::TextFormatValues& b, int i) {
    const Value &x = a.Fields[i], &y = b.Fields[i];
    if (x.IsNull() != y.IsNull() || x.IsNumber() != y.IsNumber() || x.IsString() != y.IsString() ||
        x.IsBoolean() != y.IsBoolean())
        return false;
    return !((x.IsNumber() && x.AsNumber() != y.AsNumber()) || (x.IsString() && x.AsString() != y.AsString()) ||
             (x.IsBoolean() && x.AsBoolean() != y.AsBoolean()));
}

bool SameFormat(const script::TextFormatValues& a, const script::TextFormatValues& b) {
    for (int i = 0; i < script::kTextFormatFieldCount; ++i)
        if (!SameFormatField(a, b, i)) return false;
    return a.TabStops == b.TabStops;
}

std::string HtmlToFieldText(const std::string& html, script::Vm& vm, script::TextFormatValues* format,
                            bool multiline, std::vector<FormatRun>* runs) {
    std::string out;
    // The format is the one in effect at the first character: tags after it do not change it.
    bool frozen = format == nullptr;
    auto number = [&](const std::string& text) { return Value(script::StringToNumber(text, vm.Version())); };
    // What an opening tag sets in a format.
    auto apply = [&](const std::string& tag, const std::string& name, script::TextFormatValues& f) {
        auto attribute = [&](const char* attr, int field, bool numeric) {
            if (auto a = HtmlAttribute(tag, attr)) f.Assign(vm, field, numeric ? number(*a) : Value(*a));
        };
        if (name == "p") {
            attribute("align", script::kTfAlign, false);
        } else if (name == "li") {
            f.Assign(vm, script::kTfBullet, Value(true));
        } else if (name == "b") {
            f.Assign(vm, script::kTfBold, Value(true));
        } else if (name == "i") {
            f.Assign(vm, script::kTfItalic, Value(true));
        } else if (name == "u") {
            f.Assign(vm, script::kTfUnderline, Value(true));
        } else if (name == "a") {
            attribute("href", script::kTfUrl, false);
            attribute("target", script::kTfTarget, false);
        } else if (name == "textformat") {
            attribute("leftmargin", script::kTfLeftMargin, true);
            attribute("rightmargin", script::kTfRightMargin, true);
            attribute("indent", script::kTfIndent, true);
            attribute("blockindent", script::kTfBlockIndent, true);
            attribute("leading", script::kTfLeading, true);
        } else if (name == "font") {
            attribute("face", script::kTfFont, false);
            attribute("size", script::kTfSize, true);
            attribute("letterspacing", script::kTfLetterSpacing, true);
            if (auto k = HtmlAttribute(tag, "kerning")) f.Assign(vm, script::kTfKerning, Value(*k == "1"));
            if (auto col = HtmlAttribute(tag, "color"); col && !col->empty() && (*col)[0] == '#') {
                // the hex digits up to the first other character; the colour is the last six
                // of them (none: the colour stays)
                uint32_t n = 0;
                size_t digits = 0, k = 1;
                while (k < col->size() && script::IsSpace((*col)[k])) ++k;
                for (; k < col->size(); ++k, ++digits) {
                    const int d = script::DigitValue((*col)[k]);
                    if (d >= 16) break;
                    n = (n * 16 + static_cast<uint32_t>(d)) & 0xFFFFFFu;
                }
                if (digits > 0) f.Assign(vm, script::kTfColor, Value(n));
            }
        }
    };
    // the formats of the open tags (the first: the text's own), and where each run ends in `out`
    std::vector<std::pair<std::string, script::TextFormatValues>> open;
    std::vector<std::pair<size_t, script::TextFormatValues>> byteRuns;
    if (runs) open.emplace_back(std::string(), format ? *format : script::TextFormatValues());
    // (a line end a tag makes goes on in the format of the text before it)
    auto append = [&](const std::string& piece, bool lineEnd = false) {
        if (runs && !piece.empty() && !(lineEnd && !byteRuns.empty())) {
            const script::TextFormatValues& f = open.back().second;
            if (byteRuns.empty() || !SameFormat(byteRuns.back().second, f)) byteRuns.emplace_back(out.size(), f);
        }
        out += piece;
        if (runs && !byteRuns.empty()) byteRuns.back().first = out.size();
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
            const bool empty = !tag.empty() && tag.back() == '/';
            if (name == "br" || name == "sbr") {
                if (multiline) append("\r", true);
            } else if ((name == "p" || name == "li") && ending) {
                if (multiline) append("\r", true);
            }
            if (!ending && !frozen && name != "br" && name != "sbr") apply(tag, name, *format);
            if (runs && name != "br" && name != "sbr" && !empty) {
                if (!ending) {
                    open.emplace_back(name, open.back().second);
                    apply(tag, name, open.back().second);
                } else {
                    // closes the last tag of its name that is open, and those opened after it
                    for (size_t k = open.size(); k-- > 1;)
                        if (open[k].first == name) {
                            open.resize(k);
                            break;
                        }
                }
            }
            continue;
        }
        frozen = true;
        if (c == '&') {
            std::string decoded;
            if (const size_t used = DecodeHtmlEntity(html, i, decoded)) {
                append(decoded);
                i += used;
                continue;
            }
        }
        append(std::string(1, c == '\n' ? '\r' : c));
        ++i;
    }
    vm.CheckString(out.size());
    if (runs) {
        runs->clear();
        size_t start = 0, units = 0;
        for (auto& [end, f] : byteRuns) {
            units += script::StringLength(std::string_view(out).substr(start, end - start));
            start = end;
            runs->push_back(FormatRun{units, std::move(f)});
        }
    }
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
    // on a list, and that list's clip (when it has one) not taken off its own
    bool Present() override {
        if (!Placed()) return false;
        auto owner = state_->Owner.lock();
        return !(owner && owner->Clip && owner->Clip->Removed());
    }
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
    // The field's look as its state says, made from the one it had.
    EditText Look(const EditText& before) const;
    // The field's text laid out in its look (`current`: its text, when not the state's).
    TextLayout Layout(const EditText& e, const std::string* current) const;
    TextLayout Layout(script::Vm& vm);
    // Draws the field as its state says from now on (a field that sizes itself takes its
    // text's size first).
    void Redraw();
    // Scrolling: the last first line and pixels to the left that still show text.
    int MaxScroll(const TextLayout& layout) const;
    int MaxHScroll(const TextLayout& layout) const;
    void Remove(script::Vm& vm);
    void RemoveFromList(script::Vm& vm) override { Remove(vm); }
    // The range of characters the first `count` arguments give (none: all the text).
    std::pair<size_t, size_t> Range(script::Vm& vm, Args args, size_t count);
    // The format of the characters [begin, end): a field that differs among them is unset.
    script::TextFormatValues FormatOf(script::Vm& vm, size_t begin, size_t end);
    void SetFormat(script::Vm& vm, size_t begin, size_t end, const script::TextFormatValues& f);
    // The text's runs of formats as they stand for its current length.
    std::vector<FormatRun> Runs(script::Vm& vm);
    void DuplicateOnList(script::Vm& vm, const std::string& name, int64_t depth) override;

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
    if (Get(vm, kStyleSheetMember).AsObject()) {
        // a field with a style sheet reads all text it is given as markup, and keeps it as given
        s.Text = HtmlToFieldText(text, vm, nullptr, s.Multiline);
        s.HtmlSource = text;
        s.StyledSource = true;
        s.Runs.clear();
    } else if (html && s.Html) {
        // markup starts from the format new text takes, in a paragraph of its own (aligned
        // left unless a tag says otherwise), and new text goes on in such a paragraph
        s.NewFormat.Fields[script::kTfAlign] = Value("left");
        s.Format = s.NewFormat;
        s.Text = HtmlToFieldText(text, vm, &s.Format, s.Multiline, &s.Runs);
        s.HtmlSource = text;
        s.StyledSource = false;
    } else {
        // new text takes the format new text is given
        s.Text = FieldLineEnds(text);
        s.HtmlSource.clear();
        s.Format = s.NewFormat;
        s.Runs.clear();
    }
    SetVariableValue(vm, s.Text);
    Redraw();
}

std::string TextFieldObject::HtmlText(script::Vm& vm) {
    const std::string& text = CurrentText(vm);
    TextFieldState& s = *state_;
    const bool styled = Get(vm, kStyleSheetMember).AsObject() != nullptr;
    // markup given while a style sheet applied reads back as it was given
    if (styled && s.StyledSource && !s.HtmlSource.empty()) return s.HtmlSource;
    if (!s.Html && !styled) return text;
    using F = script::TextFormatValues;
    auto flag = [](const F& f, int field) { return f.Fields[field].IsBoolean() && f.Fields[field].AsBoolean(); };
    auto string = [](const F& f, int field) { return f.Fields[field].IsString() ? f.Fields[field].AsString() : std::string(); };
    auto number = [](const F& f, int field) { return f.Fields[field].IsNumber() ? f.Fields[field].AsNumber() : 0.0; };
    // a FONT tag's attributes: all of them, or those that differ from `outer`
    auto fontAttributes = [&](const F& f, const F* outer) {
        std::string out;
        auto differs = [&](int field) { return !outer || !SameFormatField(f, *outer, field); };
        if (differs(script::kTfFont)) out += " FACE=\"" + EscapeHtml(string(f, script::kTfFont)) + "\"";
        if (differs(script::kTfSize)) out += " SIZE=\"" + script::NumberToString(number(f, script::kTfSize)) + "\"";
        if (differs(script::kTfColor)) {
            char color[16];
            std::snprintf(color, sizeof color, "#%06X",
                          static_cast<unsigned>(static_cast<uint32_t>(number(f, script::kTfColor)) & 0xFFFFFFu));
            out += std::string(" COLOR=\"") + color + "\"";
        }
        if (differs(script::kTfLetterSpacing))
            out += " LETTERSPACING=\"" + script::NumberToString(number(f, script::kTfLetterSpacing)) + "\"";
        if (differs(script::kTfKerning)) out += std::string(" KERNING=\"") + (flag(f, script::kTfKerning) ? "1" : "0") + "\"";
        return out;
    };
    // a stretch of text in one format, in the FONT tags open in the paragraph (`open`, the
    // paragraph's own first): it goes back to an open one of its font when there is one, and
    // opens one with what differs from the innermost otherwise
    auto piece = [&](const std::string& part, const F& f, std::vector<F>& open, std::string& out) {
        static constexpr int kFontFields[] = {script::kTfFont, script::kTfSize, script::kTfColor,
                                              script::kTfLetterSpacing, script::kTfKerning};
        auto sameFont = [&](const F& a, const F& b) {
            for (int field : kFontFields)
                if (!SameFormatField(a, b, field)) return false;
            return true;
        };
        size_t back = open.size();
        while (back > 0 && !sameFont(open[back - 1], f)) --back;
        if (back > 0) {
            for (; open.size() > back; open.pop_back()) out += "</FONT>";
        } else {
            out += "<FONT" + fontAttributes(f, &open.back()) + ">";
            open.push_back(f);
        }
        std::string inner = EscapeHtml(part);
        if (flag(f, script::kTfUnderline)) inner = "<U>" + inner + "</U>";
        if (flag(f, script::kTfItalic)) inner = "<I>" + inner + "</I>";
        if (flag(f, script::kTfBold)) inner = "<B>" + inner + "</B>";
        if (const std::string url = string(f, script::kTfUrl); !url.empty())
            inner = "<A HREF=\"" + EscapeHtml(url) + "\" TARGET=\"" + EscapeHtml(string(f, script::kTfTarget)) + "\">" + inner + "</A>";
        out += inner;
    };

    if (text.empty()) return std::string();  // no paragraphs
    const std::vector<FormatRun> runs = Runs(vm);
    const std::u16string units = script::ToUtf16(text);
    // the run a character is in (the last for the end of the text)
    auto runAt = [&](size_t i) {
        for (size_t k = 0; k < runs.size(); ++k)
            if (i < runs[k].End) return k;
        return runs.size() - 1;
    };
    std::string out;
    size_t start = 0;
    while (true) {
        const size_t end = units.find(u'\r', start);
        // a line break that ends the text starts no further paragraph
        if (end == std::u16string::npos && start > 0 && start == units.size()) break;
        const size_t stop = end == std::u16string::npos ? units.size() : end;
        const F& f = runs[runAt(start)].Format;
        std::string align = string(f, script::kTfAlign);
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
            if (number(f, b.Field) != 0)
                block += std::string(" ") + b.Name + "=\"" + script::NumberToString(number(f, b.Field)) + "\"";
        if (f.TabStops && !f.TabStops->empty()) {
            std::string stops;
            for (double t : *f.TabStops) stops += (stops.empty() ? "" : ",") + script::NumberToString(t);
            block += " TABSTOPS=\"" + stops + "\"";
        }
        const bool bullet = flag(f, script::kTfBullet);
        std::string inner;
        std::vector<F> open{f};
        if (stop == start) piece(std::string(), f, open, inner);
        for (size_t i = start; i < stop;) {
            const size_t k = runAt(i);
            const size_t to = std::min(stop, std::max(runs[k].End, i + 1));
            piece(script::ToUtf8(units.substr(i, to - i)), runs[k].Format, open, inner);
            i = to;
        }
        for (; open.size() > 1; open.pop_back()) inner += "</FONT>";
        std::string paragraph = std::string(bullet ? "<LI>" : "<P ALIGN=\"" + align + "\">") + "<FONT" +
                                fontAttributes(f, nullptr) + ">" + inner + "</FONT>" + (bullet ? "</LI>" : "</P>");
        out += block.empty() ? paragraph : "<TEXTFORMAT" + block + ">" + paragraph + "</TEXTFORMAT>";
        vm.CheckString(out.size());
        if (end == std::u16string::npos) break;
        start = end + 1;
    }
    return out;
}

EditText TextFieldObject::Look(const EditText& before) const {
    const TextFieldState& s = *state_;
    const script::TextFormatValues& f = s.Format;
    EditText e = before;
    e.Bounds = s.Bounds;
    e.Border = s.Border;
    e.Background = s.Background;
    auto rgb = [](uint32_t c, uint8_t alpha) {
        return Rgba{static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c), alpha};
    };
    e.BorderColor = rgb(s.BorderColor, 255);
    e.BackgroundColor = rgb(s.BackgroundColor, 255);
    e.WordWrap = s.WordWrap;
    e.Multiline = s.Multiline;
    e.UseOutlines = s.EmbedFonts;
    e.Password = s.Password;
    // a bound variable that has a value is drawn as the player reads it each frame
    e.Html = s.Html;
    e.VariableName = s.Variable;
    e.HtmlText = s.Html ? s.HtmlSource : std::string();
    std::string text = s.Text;
    std::replace(text.begin(), text.end(), '\r', '\n');
    e.InitialText = std::move(text);

    auto number = [&](int field, double otherwise) {
        const Value& v = f.Fields[field];
        return v.IsNumber() && std::isfinite(v.AsNumber()) ? v.AsNumber() : otherwise;
    };
    auto twips = [](double px) { return static_cast<float>(std::clamp(px, -100000.0, 100000.0) * 20); };
    auto flag = [&](int field) { return f.Fields[field].IsBoolean() && f.Fields[field].AsBoolean(); };
    if (f.Fields[script::kTfColor].IsNumber()) e.Color = rgb(static_cast<uint32_t>(number(script::kTfColor, 0)), e.Color.A);
    if (f.Fields[script::kTfSize].IsNumber()) e.Height = std::max(0.0f, twips(number(script::kTfSize, 12)));
    if (f.Fields[script::kTfAlign].IsString())
        if (auto a = TextAlignFromName(f.Fields[script::kTfAlign].AsString())) e.Align = static_cast<uint8_t>(*a);
    e.LeftMargin = twips(number(script::kTfLeftMargin, 0));
    e.RightMargin = twips(number(script::kTfRightMargin, 0));
    e.Indent = twips(number(script::kTfIndent, 0));
    e.BlockIndent = twips(number(script::kTfBlockIndent, 0));
    e.Leading = twips(number(script::kTfLeading, 0));
    e.LetterSpacing = twips(number(script::kTfLetterSpacing, 0));
    e.Underline = flag(script::kTfUnderline);
    e.TabStops.clear();
    if (f.TabStops)
        for (double t : *f.TabStops) e.TabStops.push_back(twips(std::isfinite(t) ? t : 0));
    // the font the format names, when the movie has its glyphs; a device font otherwise
    if (f.Fields[script::kTfFont].IsString()) {
        const std::optional<uint16_t> id =
            FindFontId(player_, f.Fields[script::kTfFont].AsString(), flag(script::kTfBold), flag(script::kTfItalic));
        e.HasFont = id.has_value();
        e.FontId = id.value_or(0);
    }
    return e;
}

TextLayout TextFieldObject::Layout(const EditText& e, const std::string* current) const {
    const TextFieldState& s = *state_;
    const Font* font = nullptr;
    if (e.HasFont)
        if (const auto& c = player_.FindCharacter(e.FontId)) font = std::get_if<Font>(&c->Body);
    // text in fonts the movie does not embed is neither drawn nor measured
    if (e.UseOutlines && !font) return {};
    const bool html = s.Html && !s.HtmlSource.empty() && (!current || *current == s.Text);
    return LayOutText(EditTextBlock(e, html ? s.HtmlSource : current ? *current : s.Text, html, font, MovieFonts(player_)));
}

TextLayout TextFieldObject::Layout(script::Vm& vm) {
    PlacedObject* p = Placed();
    const auto* edit = p && p->Body ? std::get_if<EditText>(&p->Body->Body) : nullptr;
    if (!edit) return {};
    const std::string& text = CurrentText(vm);
    return Layout(*edit, &text);
}

void TextFieldObject::Redraw() {
    PlacedObject* p = Placed();
    if (!p || !p->Body) return;
    const auto* before = std::get_if<EditText>(&p->Body->Body);
    if (!before) return;
    TextFieldState& s = *state_;
    EditText e = Look(*before);
    if (s.AutoSize != "none") {
        // the box takes the text's size (its width only when words do not wrap), standing
        // where the alignment keeps it
        const TextLayout layout = Layout(e, nullptr);
        const int32_t h = static_cast<int32_t>(std::ceil(layout.Height)) + 2 * static_cast<int32_t>(kTextGutter);
        s.Bounds.YMax = s.Bounds.YMin + h;
        if (!s.WordWrap) {
            const int32_t w = static_cast<int32_t>(std::ceil(layout.Width + e.LeftMargin + e.RightMargin + e.BlockIndent +
                                                             e.Indent)) + 2 * static_cast<int32_t>(kTextGutter);
            const int32_t old = s.Bounds.XMax - s.Bounds.XMin;
            if (s.AutoSize == "right") s.Bounds.XMin = s.Bounds.XMax - w;
            else if (s.AutoSize == "center") s.Bounds.XMin += (old - w) / 2;
            s.Bounds.XMax = s.Bounds.XMin + w;
        }
        e.Bounds = s.Bounds;
    }
    auto c = std::make_shared<Character>();
    c->Body = std::move(e);
    p->Body = std::move(c);
}

std::pair<size_t, size_t> TextFieldObject::Range(script::Vm& vm, Args args, size_t count) {
    const auto n = static_cast<size_t>(TextLength(vm));
    auto at = [&](size_t i) {
        const double d = vm.ToInteger(args[i]);
        return d <= 0 ? size_t{0} : d >= static_cast<double>(n) ? n : static_cast<size_t>(d);
    };
    if (count == 0 || args.empty()) return {0, n};
    const size_t begin = at(0);
    if (count == 1 || args.size() < 2) return {begin, std::min(begin + 1, n)};
    return {begin, std::max(begin, at(1))};
}

std::vector<FormatRun> TextFieldObject::Runs(script::Vm& vm) {
    const auto n = static_cast<size_t>(TextLength(vm));
    const std::vector<FormatRun>& r = state_->Runs;
    if (!r.empty() && r.back().End == n) return r;
    return {FormatRun{n, state_->Format}};
}

script::TextFormatValues TextFieldObject::FormatOf(script::Vm& vm, size_t begin, size_t end) {
    if (begin >= end) return state_->Format;
    std::optional<script::TextFormatValues> out;
    size_t start = 0;
    for (const FormatRun& r : Runs(vm)) {
        if (r.End > begin && start < end) {
            if (!out) {
                out = r.Format;
            } else {
                for (int i = 0; i < script::kTextFormatFieldCount; ++i)
                    if (!SameFormatField(*out, r.Format, i)) out->Fields[i] = Value::Null();
                if (out->TabStops != r.Format.TabStops) out->TabStops.reset();
            }
        }
        start = r.End;
    }
    return out ? *out : state_->Format;
}

void TextFieldObject::SetFormat(script::Vm& vm, size_t begin, size_t end, const script::TextFormatValues& f) {
    TextFieldState& s = *state_;
    const auto n = static_cast<size_t>(TextLength(vm));
    if (begin >= end) return;
    std::vector<FormatRun> runs = Runs(vm);
    // runs split where the range starts and ends, then those in it take the format
    for (size_t cut : {begin, end}) {
        size_t start = 0;
        for (size_t i = 0; i < runs.size(); ++i) {
            if (cut > start && cut < runs[i].End) {
                FormatRun first = runs[i];
                first.End = cut;
                runs.insert(runs.begin() + static_cast<std::ptrdiff_t>(i), std::move(first));
                break;
            }
            start = runs[i].End;
        }
    }
    size_t start = 0;
    for (FormatRun& r : runs) {
        if (start >= begin && r.End <= end) r.Format.Merge(f);
        start = r.End;
    }
    // neighbours of one format are one run
    std::vector<FormatRun> merged;
    for (FormatRun& r : runs) {
        if (!merged.empty() && SameFormat(merged.back().Format, r.Format)) merged.back().End = r.End;
        else merged.push_back(std::move(r));
    }
    s.Runs = std::move(merged);
    // the field's own format (what it is drawn in) follows a change to all of its text
    if (begin == 0 && end >= n) s.Format.Merge(f);
}

bool TextFieldPlace(script::Object* o, std::shared_ptr<TimelineState>& owner, int32_t& depth) {
    auto* field = dynamic_cast<TextFieldObject*>(o);
    if (!field || !field->Placed()) return false;
    owner = field->State().Owner.lock();
    depth = field->State().Depth;
    return owner != nullptr;
}

void TextFieldObject::Remove(script::Vm& vm) {
    auto owner = state_->Owner.lock();
    if (!owner || !Placed() || state_->Depth < kScriptDepthOffset) return;  // only fields scripts made
    player_.RemoveObject(*owner, state_->Depth);
}

void TextFieldObject::DuplicateOnList(script::Vm& vm, const std::string& name, int64_t depth) {
    auto owner = state_->Owner.lock();
    const PlacedObject* p = Placed();
    if (!owner || !p || depth < kLowestScriptDepth || depth > kHighestScriptDepth) return;
    // The copy is the field its character makes (a field a script made has an empty one),
    // in the original's place, scale and colours: what scripts changed of the original's
    // text, format and flags is not copied.
    PlacedObject copy;
    copy.Depth = static_cast<int32_t>(depth + kScriptDepthOffset);
    copy.CharacterId = p->CharacterId;
    if (p->CharacterId)
        if (auto c = player_.FindCharacter(p->CharacterId); c && std::holds_alternative<EditText>(c->Body)) copy.Body = c;
    if (!copy.Body) {
        static const std::shared_ptr<const Character> blank = [] {
            auto c = std::make_shared<Character>();
            c->Body = EditText{};
            return c;
        }();
        copy.Body = blank;
    }
    copy.Placement = p->Placement;
    copy.Colors = p->Colors;
    copy.Ratio = p->Ratio;
    copy.ScriptControlled = p->ScriptControlled;
    copy.HasScriptScale = p->HasScriptScale;
    copy.ScaleX = p->ScaleX;
    copy.ScaleY = p->ScaleY;
    copy.Rotation = p->Rotation;
    copy.Name = name;
    player_.RemoveObject(*owner, copy.Depth);
    Attach(player_, *owner, copy);
    if (copy.Field) owner->Objects.insert_or_assign(copy.Depth, std::move(copy));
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
            const float v = std::round(horizontal ? q.X : q.Y);  // each corner at a whole twip
            lo = first ? v : std::min(lo, v);
            hi = first ? v : std::max(hi, v);
            first = false;
        }
        return (hi - lo) / 20.0;
    };
    switch (index) {
        // a field stands where its box's top left corner is
        case script::kPropX: return Value(std::round(m.Apply(PointF{float(b.XMin), float(b.YMin)}).X) / 20.0);
        case script::kPropY: return Value(std::round(m.Apply(PointF{float(b.XMin), float(b.YMin)}).Y) / 20.0);
        case script::kPropXScale:
            return Value(p->HasScriptScale ? p->ScaleX : std::sqrt(double(m.A) * m.A + double(m.B) * m.B) * 100.0);
        case script::kPropYScale:
            return Value(p->HasScriptScale ? p->ScaleY : std::sqrt(double(m.C) * m.C + double(m.D) * m.D) * 100.0);
        case script::kPropRotation:
            return Value(p->HasScriptScale ? p->Rotation : std::atan2(double(m.B), double(m.A)) * 180.0 / std::numbers::pi);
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
    if (!p->HasScriptScale) {
        p->ScaleX = sx * 100.0;
        p->ScaleY = sy * 100.0;
        p->Rotation = std::atan2(double(m.B), double(m.A)) * 180.0 / std::numbers::pi;
    }
    // the placement from a scale (percent) and rotation (degrees), which read back as given
    auto compose = [&](double scaleX, double scaleY, double rotation) {
        const double angle = rotation * std::numbers::pi / 180.0;
        const double kx = scaleX / 100.0, ky = scaleY / 100.0;
        if (!std::isfinite(static_cast<float>(kx)) || !std::isfinite(static_cast<float>(ky))) return;
        m.A = static_cast<float>(kx * std::cos(angle));
        m.B = static_cast<float>(kx * std::sin(angle));
        m.C = static_cast<float>(-ky * std::sin(angle));
        m.D = static_cast<float>(ky * std::cos(angle));
        p->ScaleX = scaleX;
        p->ScaleY = scaleY;
        p->Rotation = rotation;
        p->HasScriptScale = true;
    };
    TwipsRect& b = state_->Bounds;
    // whole twips, cut toward zero
    auto twips = [](double d) { return static_cast<int32_t>(std::clamp(std::trunc(d), -1e9, 1e9)); };
    p->ScriptControlled = true;
    switch (index) {
        // whole twips, cut toward zero
        case script::kPropX: m.Tx = static_cast<float>(std::trunc(std::clamp(n * 20.0, -1e9, 1e9)) - (m.A * b.XMin + m.C * b.YMin)); break;
        case script::kPropY: m.Ty = static_cast<float>(std::trunc(std::clamp(n * 20.0, -1e9, 1e9)) - (m.B * b.XMin + m.D * b.YMin)); break;
        case script::kPropXScale: compose(n, p->ScaleY, p->Rotation); break;
        case script::kPropYScale: compose(p->ScaleX, n, p->Rotation); break;
        case script::kPropRotation: {
            double r = std::fmod(n, 360.0);  // within -180..180, as it reads back
            if (r > 180) r -= 360;
            else if (r < -180) r += 360;
            compose(p->ScaleX, p->ScaleY, r);
            break;
        }
        case script::kPropAlpha:
            // a multiplier in 1/256 steps, as a placement's colour transform holds it
            p->Colors.Mul[3] = static_cast<float>(std::trunc(std::clamp(n, -1e9, 1e9) * 256.0 / 100.0) / 256.0);
            break;
        // the box changes size; its scale stays
        // the box takes the size in its own space, whatever its scale
        case script::kPropWidth:
            if (n >= 0) b.XMax = b.XMin + twips(n * 20.0);
            break;
        case script::kPropHeight:
            if (n >= 0) b.YMax = b.YMin + twips(n * 20.0);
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
    else if (is("styleSheet")) out = Get(vm, kStyleSheetMember);
    else if (is("antiAliasType")) out = Value(s.AntiAliasType);
    else if (is("gridFitType")) out = Value(s.GridFitType);
    else if (is("thickness")) out = Value(s.Thickness);
    else if (is("restrict")) out = s.Restrict ? Value(*s.Restrict) : Value::Null();
    else if (is("filters")) {
        const PlacedObject* p = Placed();
        out = p && p->Filters ? FiltersToScript(vm, *p->Filters) : FiltersToScript(vm, {});
    }
    else if (is("sharpness")) out = Value(s.Sharpness);
    else if (is("textWidth") || is("textHeight") || is("scroll") || is("maxscroll") || is("bottomScroll") ||
             is("hscroll") || is("maxhscroll")) {
        const TextLayout layout = Layout(vm);
        const int maxScroll = MaxScroll(layout);
        const int scroll = std::clamp(s.Scroll, 1, maxScroll);
        // whole pixels, cut toward zero
        if (is("textWidth")) out = Value(std::floor(layout.Width / 20.0));
        else if (is("textHeight")) out = Value(std::floor(layout.Height / 20.0));
        else if (is("scroll")) out = Value(scroll);
        else if (is("maxscroll")) out = Value(maxScroll);
        else if (is("bottomScroll"))
            out = Value(scroll + std::max<int>(1, static_cast<int>(layout.LinesShown(static_cast<size_t>(scroll - 1), s.Bounds))) - 1);
        else if (is("hscroll")) out = Value(std::clamp(s.HScroll, 0, MaxHScroll(layout)));
        else out = Value(MaxHScroll(layout));
    } else return false;
    return true;
}

int TextFieldObject::MaxScroll(const TextLayout& layout) const {
    // the first of the last lines that fit in the box together (one pass back from the end)
    const size_t n = layout.Lines.size();
    if (n == 0) return 1;
    const TwipsRect& b = state_->Bounds;
    const float room = static_cast<float>(b.YMax - b.YMin) - 2 * kTextGutter + 0.5f;
    const float bottom = layout.Lines.back().Baseline + layout.Lines.back().Descent;
    size_t first = n - 1;
    while (first > 0 && bottom - layout.Lines[first - 1].Top <= room) --first;
    return static_cast<int>(std::min<size_t>(first, 0x7FFFFFFE)) + 1;
}

int TextFieldObject::MaxHScroll(const TextLayout& layout) const {
    PlacedObject* p = const_cast<TextFieldObject*>(this)->Placed();
    const auto* e = p && p->Body ? std::get_if<EditText>(&p->Body->Body) : nullptr;
    const float margins = e ? e->LeftMargin + e->RightMargin + e->BlockIndent : 0;
    const float over = layout.Width + margins + 2 * kTextGutter - static_cast<float>(state_->Bounds.XMax - state_->Bounds.XMin);
    return over > 0 ? static_cast<int>(std::min(std::round(over / 20), 1e9f)) : 0;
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
    } else if (is("scroll") || is("hscroll")) {
        // whole lines and pixels, kept within what the text has to show
        const TextLayout layout = Layout(vm);
        const int n = vm.ToInt32(v);
        if (is("scroll")) s.Scroll = std::clamp(n, 1, MaxScroll(layout));
        else s.HScroll = std::clamp(n, 0, MaxHScroll(layout));
    } else if (is("textWidth") || is("textHeight") || is("maxscroll") || is("bottomScroll") || is("maxhscroll")) {
        // measured: read-only
    } else if (is("styleSheet")) {
        // an object (no clip), or none
        Object* o = v.AsObject();
        Define(vm, kStyleSheetMember, o && !o->IsClip() ? v : Value(), script::kDontEnum);
    } else if (is("antiAliasType")) {
        const std::string t = Lower(vm.ToString(v).Text());
        if (t == "normal" || t == "advanced") s.AntiAliasType = t;
    } else if (is("gridFitType")) {
        const std::string t = Lower(vm.ToString(v).Text());
        if (t == "none" || t == "pixel" || t == "subpixel") s.GridFitType = t;
    } else if (is("thickness")) {
        s.Thickness = vm.ToNumber(v);
    } else if (is("restrict")) {
        // the characters a user may type; null (or an empty text) for any
        if (v.IsNullish()) s.Restrict.reset();
        else if (std::string r = vm.ToString(v).Text(); r.empty()) s.Restrict.reset();
        else s.Restrict = std::move(r);
    } else if (is("filters")) {
        if (PlacedObject* p = Placed()) {
            FilterList list = FiltersFromScript(vm, v);
            p->Filters = list.empty() ? nullptr : std::make_shared<const FilterList>(std::move(list));
        }
    } else if (is("sharpness")) {
        s.Sharpness = vm.ToNumber(v);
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
        // all the text and what is added takes the colour
        const uint32_t c = color();
        s.Format.Fields[script::kTfColor] = Value(c);
        s.NewFormat.Fields[script::kTfColor] = Value(c);
        for (FormatRun& r : s.Runs) r.Format.Fields[script::kTfColor] = Value(c);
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
    Redraw();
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
    s->Background = edit->Background;
    s->BorderColor = (uint32_t{edit->BorderColor.R} << 16) | (uint32_t{edit->BorderColor.G} << 8) | edit->BorderColor.B;
    s->BackgroundColor =
        (uint32_t{edit->BackgroundColor.R} << 16) | (uint32_t{edit->BackgroundColor.G} << 8) | edit->BackgroundColor.B;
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
    if (edit->Html) s->Format.Fields[script::kTfAlign] = Value("left");  // the markup's paragraphs say
    s->NewFormat = s->Format;
    if (edit->Html && !edit->HtmlText.empty())
        s->Text = HtmlToFieldText(edit->HtmlText, vm, &s->Format, s->Multiline, &s->Runs);
    else
        s->Text = FieldLineEnds(edit->InitialText);
    s->InitialText = s->Text;
    if (edit->Html) s->HtmlSource = edit->HtmlText;
    if (edit->AdvancedAntiAlias) {
        // as the movie's settings for the text say
        static const char* const kGridFits[] = {"none", "pixel", "subpixel"};
        s->AntiAliasType = *edit->AdvancedAntiAlias ? "advanced" : "normal";
        if (edit->GridFit < 3) s->GridFitType = kGridFits[edit->GridFit];
        if (std::isfinite(edit->Thickness)) s->Thickness = edit->Thickness;
        if (std::isfinite(edit->Sharpness)) s->Sharpness = edit->Sharpness;
    }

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
    o.Depth = internal;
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
    // getTextFormat([begin, [end]]): the format of the text from begin (0) to end (the
    // text's end; begin + 1 when only begin is given); a field the range mixes has no value.
    method("getTextFormat", [](script::Vm& vm, TextFieldObject* f, Args args) {
        const auto [begin, end] = f->Range(vm, args, args.size());
        return Value(static_cast<script::Object*>(script::NewTextFormat(vm, f->FormatOf(vm, begin, end))));
    });
    method("getNewTextFormat", [](script::Vm& vm, TextFieldObject* f, Args) {
        return Value(static_cast<script::Object*>(script::NewTextFormat(vm, f->State().NewFormat)));
    });
    // setTextFormat([begin, [end,]] format): the fields the format sets, on the characters
    // from begin to end (as getTextFormat takes them); a field without text has no
    // characters to format.
    method("setTextFormat", [](script::Vm& vm, TextFieldObject* f, Args args) {
        if (args.empty() || f->CurrentText(vm).empty()) return Value();
        if (const script::TextFormatValues* tf = script::TextFormatOf(args.back())) {
            const auto [begin, end] = f->Range(vm, args, args.size() - 1);
            f->SetFormat(vm, begin, end, FieldLimits(*tf));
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

namespace {

// The characters of the static text on a clip's display list, in depth order and each
// text's records in order; what TextSnapshot searches and reads.
class TextSnapshotObject : public script::Object {
public:
    using Object::Object;
    std::u16string Units;
};

std::u16string StaticText(MoviePlayer& player, const TimelineState& t) {
    std::string text;
    for (const auto& [depth, o] : t.Objects) {
        const auto* st = o.Body ? std::get_if<Text>(&o.Body->Body) : nullptr;
        if (!st) continue;
        for (const TextRecord& rec : st->Records) {
            const std::shared_ptr<const Character>& fc = player.FindCharacter(rec.FontId);
            const Font* font = fc ? std::get_if<Font>(&fc->Body) : nullptr;
            if (!font) continue;
            for (const TextRecord::Glyph& g : rec.Glyphs)
                if (g.Index < font->Codes.size()) script::AppendUtf8(text, font->Codes[g.Index]);
        }
    }
    return script::ToUtf16(text);
}

std::u16string FoldCase(std::u16string s) {
    for (char16_t& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char16_t>(c - 'A' + 'a');
    return s;
}

// parseInt of a value's text in base 10: leading white space, a sign and digits; NaN for none.
double LeadingInteger(script::Vm& vm, const Value& v) {
    const std::string t = vm.ToString(v).Text();
    size_t i = 0;
    while (i < t.size() && script::IsSpace(t[i])) ++i;
    const bool negative = i < t.size() && t[i] == '-';
    if (i < t.size() && (t[i] == '-' || t[i] == '+')) ++i;
    double n = 0;
    const size_t from = i;
    for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) n = n * 10 + (t[i] - '0');
    if (i == from) return std::numeric_limits<double>::quiet_NaN();
    return negative ? -n : n;
}

// A CSS style (an object of camel-case property names) as a TextFormat: the properties
// a text field takes from a style sheet, each normalised; the others stay unset.
script::TextFormatValues StyleFormat(script::Vm& vm, const Value& style) {
    script::TextFormatValues f;
    f.Fields[script::kTfDisplay] = Value("block");
    f.Fields[script::kTfKerning] = Value(false);
    script::Object* o = style.AsObject();
    if (!o) return f;
    auto prop = [&](const char* name) -> std::optional<Value> {
        Value v = vm.GetMember(style, name);  // a value that is false as a condition sets nothing
        if (!vm.ToBoolean(v)) return std::nullopt;
        return v;
    };
    auto text = [&](const Value& v) { return vm.ToString(v).Text(); };
    if (auto v = prop("color")) {
        const std::string c = text(*v);
        if (c.size() == 7 && c[0] == '#') {
            uint32_t n = 0;
            bool hex = true;
            for (size_t k = 1; k < 7; ++k) {
                const int d = script::DigitValue(c[k]);
                hex = hex && d < 16;
                n = n * 16 + static_cast<uint32_t>(d < 16 ? d : 0);
            }
            if (hex) f.Fields[script::kTfColor] = Value(n);
        }
    }
    if (auto v = prop("display")) {
        const std::string d = text(*v);
        if (d == "inline" || d == "block" || d == "none") f.Fields[script::kTfDisplay] = Value(d);
    }
    if (auto v = prop("fontFamily")) {
        // a list of names: each without the white space before it, empty ones left out
        std::string list;
        const std::string names = text(*v);
        size_t from = 0;
        while (from <= names.size()) {
            size_t comma = names.find(',', from);
            if (comma == std::string::npos) comma = names.size();
            size_t a = from;
            while (a < comma && script::IsSpace(names[a])) ++a;
            if (a < comma) list += (list.empty() ? "" : ",") + names.substr(a, comma - a);
            from = comma + 1;
        }
        f.Fields[script::kTfFont] = Value(list);
    }
    if (auto v = prop("fontSize")) {
        const double n = LeadingInteger(vm, *v);
        if (n > 0) f.Fields[script::kTfSize] = Value(n);
    }
    if (auto v = prop("fontStyle")) {
        const std::string t = text(*v);
        if (t == "normal" || t == "italic") f.Fields[script::kTfItalic] = Value(t == "italic");
    }
    if (auto v = prop("fontWeight")) {
        const std::string t = text(*v);
        if (t == "normal" || t == "bold") f.Fields[script::kTfBold] = Value(t == "bold");
    }
    if (auto v = prop("kerning")) {
        bool on = false;
        if (v->IsString()) {
            const double n = LeadingInteger(vm, *v);
            on = v->AsString() == "true" || (!std::isnan(n) && n != 0);
        } else if (v->IsNumber()) {
            on = std::isfinite(v->AsNumber()) && std::trunc(v->AsNumber()) != 0;
        }
        if (on) f.Fields[script::kTfKerning] = Value(true);
    }
    if (auto v = prop("leading")) {
        const double n = LeadingInteger(vm, *v);
        f.Fields[script::kTfLeading] = Value(std::isnan(n) ? 0.0 : n);
    }
    if (auto v = prop("letterSpacing")) f.Fields[script::kTfLetterSpacing] = Value(LeadingInteger(vm, *v));
    for (auto [name, field] : {std::pair{"marginLeft", script::kTfLeftMargin}, std::pair{"marginRight", script::kTfRightMargin}})
        if (auto v = prop(name)) {
            const double n = LeadingInteger(vm, *v);
            f.Fields[field] = Value(n > 0 ? n : 0.0);
        }
    if (auto v = prop("textAlign"))
        if (auto a = TextAlignFromName(text(*v))) f.Fields[script::kTfAlign] = Value(TextAlignName(*a));
    if (auto v = prop("textDecoration")) {
        const std::string t = text(*v);
        if (t == "none" || t == "underline") f.Fields[script::kTfUnderline] = Value(t == "underline");
    }
    return f;
}

// CSS property names as a style object names them: "font-size" is fontSize.
std::string CamelCase(const std::string& css) {
    std::string out;
    bool upper = false;
    for (char c : css) {
        if (c == '-') {
            upper = true;
            continue;
        }
        out += upper && c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        upper = false;
    }
    return out;
}

std::string Trimmed(const std::string& s) {
    size_t a = 0, b = s.size();
    while (a < b && script::IsSpace(s[a])) ++a;
    while (b > a && script::IsSpace(s[b - 1])) --b;
    return s.substr(a, b - a);
}

// TextField.StyleSheet: named styles (kept as objects in a member the scripts do not
// list), set one by one or read from CSS text, and turned into TextFormats.
void InstallStyleSheet(script::Vm& vm, script::Object* textField) {
    script::Object* proto = vm.New<script::Object>(vm.Protos.Object);
    script::FunctionObject* ctor = vm.NewClass([](script::Vm&, const Value&, Args) -> Value { return Value(); }, proto);
    textField->Define(vm, "StyleSheet", Value(static_cast<script::Object*>(ctor)), script::kDontEnum);
    auto styles = [](script::Vm& vm, const Value& self, bool make) -> script::Object* {
        script::Object* o = self.AsObject();
        if (!o) return nullptr;
        Value table = o->Get(vm, "_styles");
        if (!table.AsObject() && make) {
            table = Value(vm.New<script::Object>(vm.Protos.Object));
            o->Define(vm, "_styles", table, script::kDontEnum);
        }
        return table.AsObject();
    };
    // a copy of a style's enumerable members
    auto copy = [](script::Vm& vm, const Value& from) {
        script::Object* out = vm.New<script::Object>(vm.Protos.Object);
        if (script::Object* o = from.AsObject()) {
            std::vector<script::Str> keys;
            o->OwnKeys(vm, keys);
            for (const script::Str& k : keys) out->Set(vm, k.Text(), o->Get(vm, k.Text()));
        }
        return out;
    };
    auto setStyle = [styles, copy](script::Vm& vm, const Value& self, const std::string& name, const Value& style) {
        script::Object* table = styles(vm, self, true);
        if (!table) return;
        if (style.IsNullish()) table->Delete(vm, name);
        else table->Set(vm, name, Value(copy(vm, style)));
    };
    proto->DefineNative(vm, "setStyle", [setStyle](script::Vm& vm, const Value& self, Args args) -> Value {
        if (args.empty()) return Value();
        setStyle(vm, self, vm.ToString(args[0]).Text(), Arg(args, 1));
        return Value();
    });
    proto->DefineNative(vm, "getStyle", [styles, copy](script::Vm& vm, const Value& self, Args args) -> Value {
        script::Object* table = styles(vm, self, false);
        const Value style = table ? table->Get(vm, vm.ToString(Arg(args, 0)).Text()) : Value();
        if (!style.AsObject()) return Value::Null();
        return Value(copy(vm, style));
    });
    proto->DefineNative(vm, "getStyleNames", [styles](script::Vm& vm, const Value& self, Args) -> Value {
        std::vector<Value> names;
        if (script::Object* table = styles(vm, self, false)) {
            std::vector<script::Str> keys;
            table->OwnKeys(vm, keys);
            // in the order they were set (for..in lists the newest first)
            for (auto k = keys.rbegin(); k != keys.rend(); ++k) names.emplace_back(k->Text());
        }
        return Value(static_cast<script::Object*>(vm.NewArray(std::move(names))));
    });
    proto->DefineNative(vm, "clear", [](script::Vm& vm, const Value& self, Args) -> Value {
        if (script::Object* o = self.AsObject()) o->Define(vm, "_styles", Value(vm.New<script::Object>(vm.Protos.Object)), script::kDontEnum);
        return Value();
    });
    proto->DefineNative(vm, "transform", [](script::Vm& vm, const Value&, Args args) -> Value {
        if (args.empty() || args[0].IsNullish()) return Value::Null();
        return Value(static_cast<script::Object*>(script::NewTextFormat(vm, StyleFormat(vm, args[0]))));
    });
    // parseCSS(text): "selector, selector { name: value; ... }" blocks; false when the text is no CSS
    proto->DefineNative(vm, "parseCSS", [setStyle](script::Vm& vm, const Value& self, Args args) -> Value {
        const std::string css = vm.ToString(Arg(args, 0)).Text();
        std::vector<std::pair<std::string, script::Object*>> parsed;
        size_t i = 0;
        while (true) {
            const size_t open = css.find('{', i);
            if (open == std::string::npos) {
                if (!Trimmed(css.substr(i)).empty()) return Value(false);
                break;
            }
            const size_t close = css.find('}', open);
            if (close == std::string::npos) return Value(false);
            script::Object* style = vm.New<script::Object>(vm.Protos.Object);
            const std::string body = css.substr(open + 1, close - open - 1);
            size_t d = 0;
            while (d < body.size()) {
                size_t end = body.find(';', d);
                if (end == std::string::npos) end = body.size();
                const std::string decl = body.substr(d, end - d);
                const size_t colon = decl.find(':');
                if (colon != std::string::npos) {
                    const std::string name = Trimmed(decl.substr(0, colon));
                    if (!name.empty()) style->Set(vm, CamelCase(name), Value(Trimmed(decl.substr(colon + 1))));
                } else if (!Trimmed(decl).empty()) {
                    return Value(false);
                }
                d = end + 1;
            }
            const std::string selectors = css.substr(i, open - i);
            size_t s0 = 0;
            while (s0 <= selectors.size()) {
                size_t comma = selectors.find(',', s0);
                if (comma == std::string::npos) comma = selectors.size();
                const std::string name = Trimmed(selectors.substr(s0, comma - s0));
                if (name.empty()) return Value(false);
                parsed.emplace_back(name, style);
                s0 = comma + 1;
            }
            i = close + 1;
        }
        for (const auto& [name, style] : parsed) setStyle(vm, self, name, Value(style));
        return Value(true);
    });
}

void InstallTextSnapshot(MoviePlayer& player) {
    script::Vm& vm = player.Machine();
    script::Object* proto = vm.New<script::Object>(vm.Protos.Object);
    script::FunctionObject* ctor = vm.NewClass([](script::Vm&, const Value&, Args) -> Value { return Value(); }, proto);
    ctor->NativeConstruct = [ctor, &player](script::Vm& vm, script::Object* p, Args args) -> script::Object* {
        auto* snap = vm.New<TextSnapshotObject>(p);
        snap->Define(vm, "__constructor__", Value(static_cast<script::Object*>(ctor)), script::kDontEnum);
        if (auto* clip = dynamic_cast<TimelineClip*>(Arg(args, 0).AsObject()))
            if (std::shared_ptr<TimelineState> t = clip->Timeline()) snap->Units = StaticText(player, *t);
        return snap;
    };
    vm.Global->Define(vm, "TextSnapshot", Value(static_cast<script::Object*>(ctor)), script::kDontEnum);
    auto method = [&](const char* name, std::function<Value(script::Vm&, TextSnapshotObject*, Args)> f) {
        proto->DefineNative(vm, name, [f](script::Vm& vm, const Value& self, Args args) -> Value {
            auto* snap = dynamic_cast<TextSnapshotObject*>(self.AsObject());
            return snap ? f(vm, snap, args) : Value();
        });
    };
    method("getCount", [](script::Vm&, TextSnapshotObject* t, Args) { return Value(static_cast<double>(t->Units.size())); });
    // findText(from, text, caseSensitive): the index of the first match at or after `from`; -1 for none
    method("findText", [](script::Vm& vm, TextSnapshotObject* t, Args args) {
        if (args.size() != 3) return Value();
        const double from = vm.ToInteger(args[0]);
        std::u16string what = script::ToUtf16(vm.ToString(args[1]).Text());
        if (what.empty() || from < 0 || from >= static_cast<double>(t->Units.size())) return Value(-1.0);
        const bool exact = vm.ToBoolean(args[2]);
        const std::u16string hay = exact ? t->Units : FoldCase(t->Units);
        if (!exact) what = FoldCase(what);
        const size_t at = hay.find(what, static_cast<size_t>(from));
        return Value(at == std::u16string::npos ? -1.0 : static_cast<double>(at));
    });
    // getText(from, to): the characters from `from` up to `to` (at least the one at `from`)
    method("getText", [](script::Vm& vm, TextSnapshotObject* t, Args args) {
        if (args.size() < 2) return Value();
        const double n = static_cast<double>(t->Units.size());
        const double from = std::clamp(vm.ToInteger(args[0]), 0.0, n);
        double to = std::clamp(vm.ToInteger(args[1]), 0.0, n);
        if (to <= from) to = std::min(from + 1, n);
        return Value(script::ToUtf8(t->Units.substr(static_cast<size_t>(from), static_cast<size_t>(to - from))));
    });

    // getTextSnapshot(): a new TextSnapshot (whatever _global.TextSnapshot is then) of the clip
    vm.Protos.MovieClip->DefineNative(vm, "getTextSnapshot", [](script::Vm& vm, const Value& self, Args) -> Value {
        if (!dynamic_cast<TimelineClip*>(self.AsObject())) return Value();
        const Value args[] = {self};
        return vm.Construct(vm.Global->Get(vm, "TextSnapshot"), Args(args, 1));
    });
}

}  // namespace

void AttachTextField(MoviePlayer& player, TimelineState& owner, PlacedObject& o) {
    TextFieldObject::Attach(player, owner, o);
}

script::Object* FindTextField(script::Vm& vm, const TimelineState& t, std::string_view name) {
    for (const auto& [depth, o] : t.Objects)
        if (o.Field && o.Field->Script && vm.SameName(o.Name, name)) return o.Field->Script;
    return nullptr;
}

void InstallTextFields(MoviePlayer& player) {
    TextFieldObject::Install(player);
    script::Vm& vm = player.Machine();
    if (script::Object* textField = vm.Global->Get(vm, "TextField").AsObject()) InstallStyleSheet(vm, textField);
    InstallTextSnapshot(player);
}

}  // namespace kv::movies
