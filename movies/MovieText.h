#pragma once
// The initial text of an HTML text field as plain UTF-8 text.
#include <string>

namespace kv::movies {

// Drops the tags, turns <br> and the end of each paragraph (</p>, </li>) but the last
// into a line break, and decodes the entities (&lt; &gt; &amp; &quot; &apos; &nbsp;
// and numeric ones); an unknown entity stays as written.
std::string HtmlToPlainText(const std::string& html);

}  // namespace kv::movies
