#include "format/number_text.h"

#include <charconv>
#include <cmath>

namespace wbr {

namespace {

// Holds "%.*f" of the largest double with kMaxPrecision decimals.
constexpr size_t kDigitsSize = 1024;

int clampedPrecision(int decimals) {
    if (decimals < 0) return 0;
    return decimals > kMaxPrecision ? kMaxPrecision : decimals;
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
    char digits[kDigitsSize];
    const auto written = std::to_chars(digits, digits + sizeof digits, value,
                                       std::chars_format::fixed, clampedPrecision(decimals));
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
