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

}  // namespace kv::script
