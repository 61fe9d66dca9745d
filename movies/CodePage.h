#pragma once
// Text that loaded files hold in the system's code page (System.useCodepage).
#include <string>
#include <string_view>

namespace kv::movies {

// The code page's text as UTF-8. The code page is told from the text: one that reads
// throughout as Shift-JIS (Windows code page 932) and has double-byte characters in it is
// Shift-JIS; any other is Latin-1, each byte its character.
std::string CodePageToUtf8(std::string_view bytes);

}  // namespace kv::movies
