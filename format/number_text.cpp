#include "format/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace wbr {

namespace {

// Holds "%.*f" of the largest double with kMaxPrecision decimals.
constexpr size_t kDigitsSize = 1024;

int clampedPrecision(int decimals) {
    if (decimals < 0) return 0;
    return decimals > kMaxPrecision ? kMaxPrecision : decimals;
}

constexpr int kLargestIntegerPrecision = 4;
constexpr uint64_t kPowersOf5[] = {1, 5, 25, 125, 625};
constexpr uint64_t kPowersOf10[] = {1, 10, 100, 1000, 10000};

// The text that std::to_chars gives for a finite value with `precision`
// (0 to 4) decimals: the exact value rounded half to even. A double is
// significand * 2^exponent, so value * 10^p = (significand * 5^p) * 2^(exponent
// + p), which for these precisions is a 64-bit integer shifted, and the
// rounding is on the bits shifted out. Null when the shifted integer would not
// fit 64 bits; the caller then asks to_chars.
char *fixedByIntegers(char *out, double value, int precision) {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const int biased = static_cast<int>((bits >> 52) & 0x7FF);
    uint64_t significand = bits & ((uint64_t{1} << 52) - 1);
    int exponent = -1074;
    if (biased != 0) {
        significand |= uint64_t{1} << 52;
        exponent = biased - 1075;
    }
    const uint64_t scaled = significand * kPowersOf5[precision];  // below 2^63
    const int shift = -(exponent + precision);
    uint64_t rounded;
    if (shift <= 0) {
        if (-shift > 63 || scaled > (UINT64_MAX >> -shift)) return nullptr;
        rounded = scaled << -shift;
    } else if (shift >= 64) {
        rounded = 0;  // below half of one unit of the last decimal
    } else {
        rounded = scaled >> shift;
        const uint64_t rest = scaled & ((uint64_t{1} << shift) - 1);
        const uint64_t half = uint64_t{1} << (shift - 1);
        if (rest > half || (rest == half && (rounded & 1))) ++rounded;
    }
    if (bits >> 63) *out++ = '-';
    const uint64_t unit = kPowersOf10[precision];
    out = std::to_chars(out, out + 24, rounded / unit).ptr;
    if (precision > 0) {
        *out++ = '.';
        uint64_t fraction = rounded % unit;
        for (int i = precision - 1; i >= 0; --i) {
            out[i] = static_cast<char>('0' + fraction % 10);
            fraction /= 10;
        }
        out += precision;
    }
    return out;
}

}  // namespace

void appendNonFinite(TextBuffer *text, double value) {
    if (std::isnan(value))
        appendString(text, "NAN");
    else
        appendString(text, value < 0 ? "-INF" : "INF");
}

void appendFixed(TextBuffer *text, double value, int decimals) {
    if (!std::isfinite(value)) return appendNonFinite(text, value);
    const int precision = clampedPrecision(decimals);
    if (precision <= kLargestIntegerPrecision) {
        char digits[48];
        if (const char *end = fixedByIntegers(digits, value, precision))
            return appendBytes(text, digits, static_cast<size_t>(end - digits));
    }
    char digits[kDigitsSize];
    const auto written =
        std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, precision);
    appendBytes(text, digits, static_cast<size_t>(written.ptr - digits));
}

void appendScientific(TextBuffer *text, double value, int decimals) {
    if (!std::isfinite(value)) return appendNonFinite(text, value);
    char digits[kDigitsSize];
    const auto written = std::to_chars(digits, digits + sizeof digits, value,
                                       std::chars_format::scientific, clampedPrecision(decimals));
    // to_chars ends with "e+dd" or "e-ddd"; the exponent is rewritten as
    // "E", its sign and three digits.
    const char *end = written.ptr;
    const char *mark = digits;
    while (mark < end && *mark != 'e') ++mark;
    appendBytes(text, digits, static_cast<size_t>(mark - digits));
    if (mark == end) return;
    const char sign = mark + 1 < end ? mark[1] : '+';
    int exponent = 0;
    for (const char *p = mark + 2; p < end; ++p) exponent = exponent * 10 + (*p - '0');
    appendChar(text, 'E');
    appendChar(text, sign == '-' ? '-' : '+');
    appendInteger(text, exponent, 3);
}

}  // namespace wbr
