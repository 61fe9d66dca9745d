#include "movies/MovieText.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include "common/Text.h"

namespace kv::movies {
namespace {

// Code points that are not characters become U+FFFD.
void AppendChar(std::string& out, uint32_t c) {
    if (c == 0 || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
    kv::AppendUtf8(out, c);
}

std::string TagName(const std::string& tag) {
    std::string name;
    size_t i = 0;
    if (i < tag.size() && tag[i] == '/') name += tag[i++];
    while (i < tag.size() && std::isalnum(static_cast<unsigned char>(tag[i])))
        name += LowerAscii(tag[i++]);
    return name;
}

}  // namespace

size_t DecodeHtmlEntity(const std::string& html, size_t i, std::string& out) {
    const size_t semi = html.find(';', i);
    if (semi == std::string::npos || semi - i > 10) return 0;
    const std::string name = html.substr(i + 1, semi - i - 1);
    static const struct {
        const char* name;
        uint32_t code;
    } kNamed[] = {{"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"quot", '"'}, {"apos", '\''}, {"nbsp", 0xA0}};
    for (const auto& e : kNamed) {
        if (name == e.name) {
            AppendChar(out, e.code);
            return semi - i + 1;
        }
    }
    if (name.size() >= 2 && name[0] == '#') {
        const bool hex = name[1] == 'x' || name[1] == 'X';
        const std::string digits = name.substr(hex ? 2 : 1);
        if (digits.empty()) return 0;
        for (char ch : digits)
            if (!(hex ? std::isxdigit(static_cast<unsigned char>(ch)) : std::isdigit(static_cast<unsigned char>(ch))))
                return 0;
        const unsigned long code = std::strtoul(digits.c_str(), nullptr, hex ? 16 : 10);
        AppendChar(out, code > 0x10FFFF ? 0xFFFD : static_cast<uint32_t>(code));
        return semi - i + 1;
    }
    return 0;
}

std::optional<std::string> HtmlAttribute(const std::string& tag, const char* name) {
    const std::string lower = LowerAscii(tag);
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

StyledHtml HtmlToStyledText(const std::string& html) {
    StyledHtml out;
    std::string& text = out.Text;
    std::vector<HtmlStyle> fonts{HtmlStyle{}};  // the open <font> tags' formats
    int bold = 0, italic = 0, underline = 0;
    auto current = [&]() {
        HtmlStyle s = fonts.back();
        s.Bold = bold > 0;
        s.Italic = italic > 0;
        s.Underline = underline > 0;
        return s;
    };
    // Text from here on takes the current style: the run before it ends here.
    HtmlStyle running = current();
    auto restyle = [&]() {
        const size_t lastEnd = out.Runs.empty() ? 0 : out.Runs.back().End;
        if (text.size() > lastEnd) out.Runs.push_back(HtmlRun{text.size(), running});
        running = current();
    };
    auto number = [](const std::string& v) -> std::optional<double> {
        char* end = nullptr;
        const double d = std::strtod(v.c_str(), &end);
        if (end == v.c_str()) return std::nullopt;
        return d;
    };
    bool pendingBreak = false;  // a paragraph ended: a line break if more text follows
    for (size_t i = 0; i < html.size();) {
        if (html[i] == '<') {
            const size_t close = html.find('>', i);
            if (close == std::string::npos) break;  // an unfinished tag hides the rest
            const std::string tag = html.substr(i + 1, close - i - 1);
            const std::string name = TagName(tag);
            i = close + 1;
            if (name == "br") {
                text += '\n';
            } else if (name == "/p" || name == "/li") {
                pendingBreak = true;
            } else if (name == "b" || name == "/b") {
                bold += name[0] == '/' ? (bold > 0 ? -1 : 0) : 1;
                restyle();
            } else if (name == "i" || name == "/i") {
                italic += name[0] == '/' ? (italic > 0 ? -1 : 0) : 1;
                restyle();
            } else if (name == "u" || name == "/u") {
                underline += name[0] == '/' ? (underline > 0 ? -1 : 0) : 1;
                restyle();
            } else if (name == "font") {
                HtmlStyle f = fonts.back();
                if (auto face = HtmlAttribute(tag, "face")) f.Face = *face;
                if (auto size = HtmlAttribute(tag, "size"))
                    if (auto n = number(*size)) f.Size = (*size)[0] == '+' || (*size)[0] == '-' ? f.Size.value_or(12) + *n : *n;
                if (auto spacing = HtmlAttribute(tag, "letterspacing"))
                    if (auto n = number(*spacing)) f.LetterSpacing = *n;
                if (auto color = HtmlAttribute(tag, "color"); color && !color->empty() && (*color)[0] == '#') {
                    uint32_t n = 0;
                    for (size_t k = 1; k < color->size(); ++k) {
                        const int d = HexDigit((*color)[k]);
                        if (d < 0) break;
                        n = (n * 16 + static_cast<uint32_t>(d)) & 0xFFFFFFu;
                    }
                    f.Color = n;
                }
                // nesting deeper than any text needs adds no format
                if (fonts.size() < 256) fonts.push_back(std::move(f));
                restyle();
            } else if (name == "/font") {
                if (fonts.size() > 1) fonts.pop_back();
                restyle();
            }
            continue;
        }
        if (pendingBreak) {
            text += '\n';
            pendingBreak = false;
        }
        if (html[i] == '&') {
            const size_t used = DecodeHtmlEntity(html, i, text);
            if (used > 0) {
                i += used;
                continue;
            }
        }
        text += html[i++];
    }
    if (out.Runs.empty() || out.Runs.back().End < text.size()) out.Runs.push_back(HtmlRun{text.size(), running});
    return out;
}

std::string HtmlToPlainText(const std::string& html) { return HtmlToStyledText(html).Text; }

}  // namespace kv::movies
