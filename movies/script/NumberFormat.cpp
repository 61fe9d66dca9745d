// The text of numbers and the numbers of text, as the player writes and reads them.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#include "movies/script/CoreText.h"
#include "movies/script/Vm.h"

namespace kv::script {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();


// "0x" and hex digits to the end: the low 32 bits, as a signed number. NaN when anything
// else follows the prefix.
double ReadHex(std::string_view digits) {
    if (digits.empty()) return kNaN;
    uint32_t v = 0;
    for (char c : digits) {
        const int d = DigitValue(c);
        if (d >= 16) return kNaN;
        v = v * 16 + static_cast<uint32_t>(d);
    }
    return static_cast<double>(static_cast<int32_t>(v));
}

}  // namespace

// Fifteen significant digits; plain notation for exponents -5 < e < 15, otherwise
// "d.ddde+N" with no padding of the exponent. -0 prints as 0.
std::string NumberToString(double n) {
    if (std::isnan(n)) return "NaN";
    if (std::isinf(n)) return n > 0 ? "Infinity" : "-Infinity";
    if (n == 0) return "0";
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, n, std::chars_format::general, 15);
    std::string s(buf, r.ptr);
    if (std::fabs(n) > 1e308 && std::isinf(std::strtod(s.c_str(), nullptr))) {
        // Rounded up past the largest double, the text would read back as Infinity: the
        // digits are cut instead ("1.79769313486231e+308" for the largest number).
        auto e = std::to_chars(buf, buf + sizeof buf, n, std::chars_format::scientific, 20);
        const std::string exact(buf, e.ptr);  // "[-]d.dddd...e+308"
        std::string cut = exact.substr(0, n < 0 ? 17 : 16);  // "d." and 14 digits
        while (cut.back() == '0') cut.pop_back();
        if (cut.back() == '.') cut.pop_back();
        s = cut + exact.substr(exact.find('e'));
    }
    const size_t e = s.find('e');
    if (e != std::string::npos) {
        // "1e+05" -> "1e+5", "1.5e-07" -> "1.5e-7"
        size_t digits = e + 2;
        size_t firstNonZero = digits;
        while (firstNonZero + 1 < s.size() && s[firstNonZero] == '0') ++firstNonZero;
        s.erase(digits, firstNonZero - digits);
    }
    return s;
}

// Radix 10 (and radices outside 2..36) print as NumberToString does. Other radices print
// the number's integer part as a 32-bit integer, converted as the player's processor
// converts: the fraction is dropped, and NaN, infinities and numbers out of range become
// -2147483648. The digits of that one number come out of signed remainders, which are
// negative; the player prints them as the characters below '0' and so does this.
std::string NumberToRadix(double n, int radix) {
    if (radix == 10 || radix < 2 || radix > 36) return NumberToString(n);
    int32_t v = std::numeric_limits<int32_t>::min();
    if (!std::isnan(n)) {
        const double t = std::trunc(n);
        if (t >= -2147483648.0 && t <= 2147483647.0) v = static_cast<int32_t>(t);
    }
    const bool negative = v < 0;
    if (negative && v != std::numeric_limits<int32_t>::min()) v = -v;
    char digits[40];
    int len = 0;
    while (v != 0) {
        const int d = v % radix;  // negative only for -2147483648
        digits[len++] = static_cast<char>(d < 10 ? '0' + d : 'a' + d - 10);
        v /= radix;
    }
    std::string s = negative ? "-" : "";
    if (len == 0) s += '0';
    while (len > 0) s += digits[--len];
    return s;
}

// How strings read as numbers:
//  - Leading white space is skipped; trailing white space makes the string NaN, as does
//    any other character after the number ("12 " and "12a" are NaN).
//  - Decimal: an optional sign, digits with an optional fraction (".5" and "5." read),
//    an optional exponent. "Infinity" and "inf" are NaN. The value is correctly rounded.
//  - An empty or blank string is NaN in version 5 and later.
//  - Version 6 and later, with no white space before them: "0x" and hex digits read as the
//    low 32 bits of the number, signed ("0xFFFFFFFF" is -1); an optional sign, "0" and
//    octal digits to the end read as octal, also in 32 bits ("010" is 8, "-010" -8;
//    "019" is decimal). A sign before "0x" makes the string NaN.
//  - Before version 5 the number at the start of the string is read and the rest ignored
//    ("150a" is 150, "0x96" is 0); a string with no number at its start is 0.
double StringToNumber(std::string_view s, int version) {
    const double invalid = version < 5 ? 0.0 : kNaN;
    size_t i = 0;
    while (i < s.size() && IsSpace(s[i])) ++i;
    if (i == s.size()) return invalid;
    if (version < 5) {
        // The longest prefix that is a number, read as one.
        size_t end = i;
        if (end < s.size() && (s[end] == '-' || s[end] == '+')) ++end;
        size_t digits = 0;
        while (end < s.size() && s[end] >= '0' && s[end] <= '9') ++end, ++digits;
        if (end < s.size() && s[end] == '.') {
            ++end;
            while (end < s.size() && s[end] >= '0' && s[end] <= '9') ++end, ++digits;
        }
        if (digits == 0) return 0;
        if (end < s.size() && (s[end] == 'e' || s[end] == 'E')) {
            size_t e = end + 1;
            if (e < s.size() && (s[e] == '-' || s[e] == '+')) ++e;
            if (e < s.size() && s[e] >= '0' && s[e] <= '9') {
                while (e < s.size() && s[e] >= '0' && s[e] <= '9') ++e;
                end = e;
            }
        }
        return StringToNumber(s.substr(i, end - i), 5);
    }

    if (version >= 6 && i == 0) {
        if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
            const double v = ReadHex(s.substr(2));
            return std::isnan(v) ? invalid : v;
        }
        size_t j = (s[0] == '-' || s[0] == '+') ? 1 : 0;
        if (j + 1 < s.size() && s[j] == '0') {
            bool octal = true;
            uint32_t v = 0;
            for (size_t k = j + 1; k < s.size() && octal; ++k) {
                if (s[k] < '0' || s[k] > '7') octal = false;
                else v = v * 8 + static_cast<uint32_t>(s[k] - '0');
            }
            if (octal) {
                const double r = static_cast<int32_t>(v);
                return s[0] == '-' ? -r : r;
            }
        }
    }

    bool negative = false;
    if (s[i] == '-' || s[i] == '+') {
        negative = s[i] == '-';
        ++i;
    }
    // The number's shape first, so that from_chars sees only what is allowed here.
    const size_t start = i;
    size_t mantissaDigits = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++mantissaDigits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++mantissaDigits;
    }
    if (mantissaDigits == 0) return invalid;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
        size_t expDigits = 0;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++expDigits;
        if (expDigits == 0) return invalid;
    }
    if (i != s.size()) return invalid;

    double v = 0;
    const char* first = s.data() + start;
    const char* last = s.data() + s.size();
    auto r = std::from_chars(first, last, v, std::chars_format::general);
    if (r.ec == std::errc::result_out_of_range) {
        // Too large or too small for a double: the place of the first significant digit
        // and the exponent tell which.
        int64_t place = 0;  // the power of ten of the first significant digit, plus one
        bool seenDigit = false, inFraction = false;
        const char* p = first;
        for (; p < last && *p != 'e' && *p != 'E'; ++p) {
            if (*p == '.') { inFraction = true; continue; }
            if (!seenDigit && *p == '0') { if (inFraction) --place; continue; }
            seenDigit = true;
            if (!inFraction) ++place;
        }
        int64_t exponent = 0;
        if (p < last) {
            ++p;
            const bool minus = *p == '-';
            if (*p == '-' || *p == '+') ++p;
            for (; p < last; ++p) exponent = std::min<int64_t>(exponent * 10 + (*p - '0'), 1'000'000'000);
            if (minus) exponent = -exponent;
        }
        v = place + exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    } else if (r.ec != std::errc() || r.ptr != last) {
        return invalid;
    }
    return negative ? -v : v;
}

}  // namespace kv::script
