#pragma once
// Text as the string methods count it. Values hold UTF-8; scripts index strings by UTF-16
// code units, as the player does for movies of version 6 and later. The machine uses the
// same units for every version (a movie before version 6 counted bytes of its ANSI text,
// which agrees for ASCII).
//
// Reading UTF-8: a byte that does not start or continue a valid sequence reads as the
// Latin-1 character of that byte, and a surrogate written as three bytes reads as that
// unit, so that any bytes read as some units and the units of valid text write back as
// the same text.
#include <cstddef>
#include <string>
#include <string_view>

namespace kv::script {

std::u16string ToUtf16(std::string_view utf8);
// Writes pairs of surrogates as one character; a lone surrogate as its three bytes.
std::string ToUtf8(std::u16string_view units);
void AppendUtf8(std::string& out, char32_t c);
// The length of the text in UTF-16 units (String.length).
size_t StringLength(std::string_view utf8);
// Whether every byte is ASCII (then bytes and units are one to one).
bool IsAscii(std::string_view text);

// White space as numbers in text may be surrounded by.
inline bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
// A digit's value in any radix up to 36; 99 for a character that is no digit.
inline int DigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    return 99;
}

}  // namespace kv::script
