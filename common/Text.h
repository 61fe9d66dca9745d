#pragma once
// ASCII case folding for names compared without regard to case (file names in a
// package, settings names, file name extensions). Bytes outside A-Z, UTF-8 sequences
// included, are left as they are, whatever the locale.
#include <string>

namespace kv {

constexpr char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

inline std::string LowerAscii(std::string s) {
    for (char& c : s) c = LowerAscii(c);
    return s;
}

}  // namespace kv
