#pragma once
// The initial text of an HTML text field as plain UTF-8 text.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kv::movies {

// Drops the tags, turns <br> and the end of each paragraph (</p>, </li>) but the last
// into a line break, and decodes the entities (&lt; &gt; &amp; &quot; &apos; &nbsp;
// and numeric ones); an unknown entity stays as written.
std::string HtmlToPlainText(const std::string& html);

// Decodes the entity at html[i] ('&') onto `out`: &lt; &gt; &amp; &quot; &apos; &nbsp;
// and numeric ones (a code that is no character as U+FFFD). Returns the length it took;
// 0 for an entity it does not know, which stays as written.
size_t DecodeHtmlEntity(const std::string& html, size_t i, std::string& out);

// The value of attribute `name` (lower case) in a tag's text ("font face='a' size=\"3\"");
// none when absent.
std::optional<std::string> HtmlAttribute(const std::string& tag, const char* name);

// The character format HTML text sets with <font>, <b>, <i> and <u>; unset parts take
// the field's own format.
struct HtmlStyle {
    std::string Face;  // empty: the field's font
    std::optional<double> Size;  // pixels
    std::optional<uint32_t> Color;  // 0xRRGGBB
    std::optional<double> LetterSpacing;  // pixels
    bool Bold = false, Italic = false, Underline = false;
};
struct HtmlRun {
    size_t End = 0;  // the run's end in the text, bytes
    HtmlStyle Style;
};
// HTML text as HtmlToPlainText reads it, with the format of each run of it (a run for
// each change, the last one reaching the end of the text).
struct StyledHtml {
    std::string Text;
    std::vector<HtmlRun> Runs;
};
StyledHtml HtmlToStyledText(const std::string& html);

}  // namespace kv::movies
