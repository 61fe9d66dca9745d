#include "movies/MovieText.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>

#include "common/Text.h"

namespace kv::movies {
namespace {

// Code points that are not characters become U+FFFD.
void AppendChar(std::string& out, uint32_t c) {
    if (c == 0 || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
    kv::AppendUtf8(out, c);
}

// The entity at html[i] ('&'); returns the length consumed, 0 when it is none we know.
size_t DecodeEntity(const std::string& html, size_t i, std::string& out) {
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

std::string TagName(const std::string& tag) {
    std::string name;
    size_t i = 0;
    if (i < tag.size() && tag[i] == '/') name += tag[i++];
    while (i < tag.size() && std::isalnum(static_cast<unsigned char>(tag[i])))
        name += LowerAscii(tag[i++]);
    return name;
}

}  // namespace

std::string HtmlToPlainText(const std::string& html) {
    std::string out;
    bool pendingBreak = false;  // a paragraph ended: a line break if more text follows
    for (size_t i = 0; i < html.size();) {
        if (html[i] == '<') {
            const size_t close = html.find('>', i);
            if (close == std::string::npos) break;  // an unfinished tag hides the rest
            const std::string name = TagName(html.substr(i + 1, close - i - 1));
            if (name == "br") {
                out += '\n';
            } else if (name == "/p" || name == "/li") {
                pendingBreak = true;
            }
            i = close + 1;
            continue;
        }
        if (pendingBreak) {
            out += '\n';
            pendingBreak = false;
        }
        if (html[i] == '&') {
            const size_t used = DecodeEntity(html, i, out);
            if (used > 0) {
                i += used;
                continue;
            }
        }
        out += html[i++];
    }
    return out;
}

}  // namespace kv::movies
