#include "format/number_text.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace wbr {

namespace {

// Holds "%.*f" of the largest double with kMaxPrecision decimals.
constexpr size_t kDigitsSize = 1024;

int clampedPrecision(int decimals) {
    if (decimals < 0) return 0;
    return decimals > kMaxPrecision ? kMaxPrecision : decimals;
}

constexpr int kLargestIntegerPrecision = 17;
// Up to this precision significand * 5^p fits 63 bits.
constexpr int kNarrowPrecision = 4;

constexpr uint64_t powerOf(uint64_t base, int exponent) {
    uint64_t power = 1;
    for (int i = 0; i < exponent; ++i) power *= base;
    return power;
}

// The powers of 5 and 10 up to kLargestIntegerPrecision, looked up rather
// than multiplied out for every value.
struct Powers {
    uint64_t of[kLargestIntegerPrecision + 1];
};

constexpr Powers powersOf(uint64_t base) {
    Powers powers{};
    for (int i = 0; i <= kLargestIntegerPrecision; ++i) powers.of[i] = powerOf(base, i);
    return powers;
}

constexpr Powers kPowersOf5 = powersOf(5);
constexpr Powers kPowersOf10 = powersOf(10);

// A 128-bit unsigned integer in two halves, portable to 32-bit builds.
struct Wide {
    uint64_t high;
    uint64_t low;
};

Wide multiply(uint64_t a, uint64_t b) {
    const uint64_t a0 = a & 0xFFFFFFFF, a1 = a >> 32, b0 = b & 0xFFFFFFFF, b1 = b >> 32;
    const uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
    const uint64_t middle = (p00 >> 32) + (p01 & 0xFFFFFFFF) + (p10 & 0xFFFFFFFF);
    return {p11 + (p01 >> 32) + (p10 >> 32) + (middle >> 32), (middle << 32) | (p00 & 0xFFFFFFFF)};
}

// A finite double as significand * 2^exponent and its sign.
struct BinaryParts {
    uint64_t significand;  // below 2^53
    int exponent;
    bool negative;
};

BinaryParts binaryPartsOf(double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const int biased = static_cast<int>((bits >> 52) & 0x7FF);
    const uint64_t fraction = bits & ((uint64_t{1} << 52) - 1);
    if (biased == 0) return {fraction, -1074, (bits >> 63) != 0};  // subnormal or zero
    return {fraction | uint64_t{1} << 52, biased - 1075, (bits >> 63) != 0};
}

// significand * 5^p. Up to 5^13 the power fits 32 bits and two 32-bit
// products make the result, each one multiply instruction even in a 32-bit
// build.
Wide scaledByPowerOf5(uint64_t significand, int precision) {
    const uint64_t power = kPowersOf5.of[precision];
    if (power > 0xFFFFFFFF) return multiply(significand, power);
    const auto factor = static_cast<uint32_t>(power);
    const uint64_t low = uint64_t{static_cast<uint32_t>(significand)} * factor;
    const uint64_t high = uint64_t{static_cast<uint32_t>(significand >> 32)} * factor;  // < 2^53
    const uint64_t sum = low + (high << 32);
    return {(high >> 32) + (sum < low ? 1 : 0), sum};
}

bool bitAt(const Wide &w, int i) { return ((i < 64 ? w.low >> i : w.high >> (i - 64)) & 1) != 0; }

// Whether any of the bits below bit i is set.
bool anyBelow(const Wide &w, int i) {
    if (i <= 0) return false;
    if (i < 64) return (w.low & ((uint64_t{1} << i) - 1)) != 0;
    if (w.low != 0) return true;
    return i > 64 && (w.high & ((uint64_t{1} << (i - 64)) - 1)) != 0;
}

// significand * 2^exponent * 10^precision rounded half to even to an
// integer; false when that does not fit 64 bits. value * 10^p =
// (significand * 5^p) * 2^(exponent + p): an integer of at most 93 bits
// shifted, rounded on the bits shifted out.
template <typename Precision>
bool roundedScaled(uint64_t significand, int exponent, Precision precisionGiven,
                   uint64_t *rounded) {
    const int precision = precisionGiven;
    const int shift = -(exponent + precision);
    if (precision <= kNarrowPrecision) {
        // significand * 5^p is below 2^53 * 5^4 < 2^63: one 64-bit
        // product, rounded on its low bits.
        const uint64_t scaled = significand * kPowersOf5.of[precision];
        if (shift <= 0) {
            if (-shift > 63 || scaled > (UINT64_MAX >> -shift)) return false;
            *rounded = scaled << -shift;
        } else if (shift >= 64) {
            *rounded = 0;  // scaled < 2^63, at most half of one unit of the last decimal
        } else {
            const uint64_t kept = scaled >> shift;
            const uint64_t dropped = scaled & ((uint64_t{1} << shift) - 1);
            const uint64_t half = uint64_t{1} << (shift - 1);
            // kept < 2^63, so the carry cannot overflow.
            *rounded = kept + ((dropped > half || (dropped == half && (kept & 1))) ? 1 : 0);
        }
        return true;
    }
    const Wide scaled = scaledByPowerOf5(significand, precision);  // below 2^93
    if (shift <= 0) {
        if (scaled.high != 0 || -shift > 63 || scaled.low > (UINT64_MAX >> -shift)) return false;
        *rounded = scaled.low << -shift;
        return true;
    }
    if (shift >= 94) {
        *rounded = 0;  // below half of one unit of the last decimal
        return true;
    }
    const Wide kept = shift >= 64 ? Wide{0, scaled.high >> (shift - 64)}
                                  : Wide{scaled.high >> shift,
                                         (scaled.low >> shift) | (scaled.high << (64 - shift))};
    if (kept.high != 0) return false;
    *rounded = kept.low;
    const bool halfBit = bitAt(scaled, shift - 1);
    if (halfBit && (anyBelow(scaled, shift - 1) || (*rounded & 1))) {
        if (*rounded == UINT64_MAX) return false;
        ++*rounded;
    }
    return true;
}

// Exactly `count` digits of value (below 10^count), two at a time from the
// right, the odd one last.
void writeDigits(char *out, uint32_t value, int count) {
    while (count >= 2) {
        count -= 2;
        std::memcpy(out + count, kDigitPairs.of + 2 * (value % 100), 2);
        value /= 100;
    }
    if (count == 1) out[0] = static_cast<char>('0' + value);
}

// The text that std::to_chars gives for a finite value with `precision`
// (0 to 17) decimals: the exact value rounded half to even. Null when the
// scaled value does not fit 64 bits; the caller then asks to_chars.
// Precision is an int, or for the usual decimals a std::integral_constant,
// whose copy has every step on the precision (its power of 5, its
// divisions, its fraction's digits) settled when compiled.
template <typename Precision>
char *fixedByIntegers(char *out, double value, Precision precisionGiven) {
    const int precision = precisionGiven;
    const BinaryParts parts = binaryPartsOf(value);
    const uint64_t significand = parts.significand;
    const int exponent = parts.exponent;
    uint64_t rounded;
    if (!roundedScaled(significand, exponent, precisionGiven, &rounded)) return nullptr;
    if (parts.negative) *out++ = '-';
    // Division by a constant is a multiplication: the usual decimals each
    // get one, of 32 bits when the scaled value fits them.
    uint64_t whole, fraction;
    if (rounded <= 0xFFFFFFFF) {
        const auto small = static_cast<uint32_t>(rounded);
        switch (precision) {
            case 0: whole = small, fraction = 0; break;
            case 1: whole = small / 10, fraction = small % 10; break;
            case 2: whole = small / 100, fraction = small % 100; break;
            default:
                whole = rounded / kPowersOf10.of[precision];
                fraction = rounded % kPowersOf10.of[precision];
        }
    } else {
        switch (precision) {
            case 0: whole = rounded, fraction = 0; break;
            case 1: whole = rounded / 10, fraction = rounded % 10; break;
            case 2: whole = rounded / 100, fraction = rounded % 100; break;
            case 8: whole = rounded / 100000000, fraction = rounded % 100000000; break;
            default:
                whole = rounded / kPowersOf10.of[precision];
                fraction = rounded % kPowersOf10.of[precision];
        }
    }
    // The usual whole parts fit 32 bits, whose digits are cheaper to split
    // off, most of all in a 32-bit build.
    if (whole <= 0xFFFFFFFF) {
        const auto small = static_cast<uint32_t>(whole);
        out += digitCount(small);
        writeDigitsBefore(out, small);
    } else {
        out = std::to_chars(out, out + 24, whole).ptr;
    }
    if (precision > 0) {
        *out++ = '.';
        // Two digits at a time from the right, down to the last nine.
        int i = precision;
        while (i > 9) {
            i -= 2;
            std::memcpy(out + i, kDigitPairs.of + 2 * (fraction % 100), 2);
            fraction /= 100;
        }
        const auto small = static_cast<uint32_t>(fraction);  // below 10^9
        if (i == 8) {
            // The General form's eight decimals: two halves of four digits,
            // worked out side by side.
            const uint32_t high = small / 10000, low = small % 10000;
            std::memcpy(out, kDigitPairs.of + 2 * (high / 100), 2);
            std::memcpy(out + 2, kDigitPairs.of + 2 * (high % 100), 2);
            std::memcpy(out + 4, kDigitPairs.of + 2 * (low / 100), 2);
            std::memcpy(out + 6, kDigitPairs.of + 2 * (low % 100), 2);
        } else if (i == 2) {
            std::memcpy(out, kDigitPairs.of + 2 * small, 2);
        } else {
            writeDigits(out, small, i);
        }
        out += precision;
    }
    return out;
}

// fixedByIntegers, by a copy of its own for the decimals of the usual
// forms: 2 (fixed, currency), 1 (percent), 0 (comma) and 8 (General).
char *fixedDigits(char *out, double value, int precision) {
    switch (precision) {
        case 0: return fixedByIntegers(out, value, std::integral_constant<int, 0>{});
        case 1: return fixedByIntegers(out, value, std::integral_constant<int, 1>{});
        case 2: return fixedByIntegers(out, value, std::integral_constant<int, 2>{});
        case 8: return fixedByIntegers(out, value, std::integral_constant<int, 8>{});
        default: return fixedByIntegers(out, value, precision);
    }
}

// The most decimals scientificByIntegers writes: the rounded digits stay
// below 10^9, within 32 bits.
constexpr int kLargestScientificPrecision = 8;

// floor(significand * 2^exponent / 10^k) and whether rounding it half to
// even goes up, exactly; false when a step would not fit 64 bits.
bool scaledQuotient(uint64_t significand, int exponent, int k, uint64_t *whole, bool *up) {
    if (k <= 0) {
        // value * 10^m = (significand * 5^m) * 2^(exponent + m)
        const int m = -k;
        if (m > kLargestIntegerPrecision) return false;
        const Wide scaled = scaledByPowerOf5(significand, m);
        const int shift = -(exponent + m);
        if (shift <= 0) {
            if (scaled.high != 0 || -shift > 63 || scaled.low > (UINT64_MAX >> -shift))
                return false;
            *whole = scaled.low << -shift;
            *up = false;
            return true;
        }
        if (shift >= 64 || (scaled.high >> shift) != 0) return false;
        const uint64_t kept = (scaled.low >> shift) | (scaled.high << (64 - shift));
        const uint64_t dropped = scaled.low & ((uint64_t{1} << shift) - 1);
        const uint64_t half = uint64_t{1} << (shift - 1);
        *whole = kept;
        *up = dropped > half || (dropped == half && (kept & 1));
        return true;
    }
    // value / 10^k = significand * 2^(exponent - k) / 5^k
    if (k > kLargestIntegerPrecision) return false;
    const uint64_t power = kPowersOf5.of[k];  // odd, below 2^40
    const int shift = exponent - k;
    if (shift >= 0) {
        if (shift + std::bit_width(significand) > 62) return false;
        const uint64_t numerator = significand << shift;
        *whole = numerator / power;
        // An odd divisor leaves no remainder of exactly half.
        *up = 2 * (numerator % power) > power;
        return true;
    }
    if (-shift + std::bit_width(power) > 62) return false;
    const uint64_t divisor = power << -shift;
    *whole = significand / divisor;
    const uint64_t twice = 2 * (significand % divisor);
    *up = twice > divisor || (twice == divisor && (*whole & 1));
    return true;
}

// The text that std::to_chars gives for a finite value in scientific form
// with `precision` (0 to 8) decimals, but with the exponent as "E", its
// sign and three digits: the exact value rounded half to even to
// precision + 1 digits. Null for a zero and wherever the steps would not
// fit 64 bits; the caller then asks to_chars.
char *scientificByIntegers(char *out, double value, int precision) {
    const BinaryParts parts = binaryPartsOf(value);
    const uint64_t significand = parts.significand;
    const int exponent = parts.exponent;
    if (significand == 0) return nullptr;
    // The value is in [2^top, 2^(top + 1)); top * 78913 / 2^18 is within
    // one of its decimal exponent, which the digits' count then settles.
    const int top = exponent + std::bit_width(significand) - 1;
    int k = ((top * 78913) >> 18) - precision;
    uint64_t whole = 0;
    bool up = false;
    for (int tries = 0;; ++tries) {
        if (tries == 3 || !scaledQuotient(significand, exponent, k, &whole, &up)) return nullptr;
        if (whole >= kPowersOf10.of[precision + 1])
            ++k;
        else if (whole < kPowersOf10.of[precision])
            --k;
        else
            break;
    }
    uint64_t digits = whole + (up ? 1 : 0);
    int decimalExponent = k + precision;
    if (digits == kPowersOf10.of[precision + 1]) {  // 9.995 to 1.00E+001
        digits = kPowersOf10.of[precision];
        ++decimalExponent;
    }
    if (parts.negative) *out++ = '-';
    char text[kLargestScientificPrecision + 1];
    writeDigits(text, static_cast<uint32_t>(digits), precision + 1);
    *out++ = text[0];
    if (precision > 0) {
        *out++ = '.';
        std::memcpy(out, text + 1, static_cast<size_t>(precision));
        out += precision;
    }
    *out++ = 'E';
    *out++ = decimalExponent < 0 ? '-' : '+';
    const auto magnitude =
        static_cast<uint32_t>(decimalExponent < 0 ? -decimalExponent : decimalExponent);
    writeDigits(out, magnitude, 3);  // at most 324
    return out + 3;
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
        // Straight into the text when it has room for the longest such
        // form: a sign, 20 digits, the point and 17 decimals.
        constexpr size_t kLongestByIntegers = 40;
        if (text->capacity - 1 - text->length >= kLongestByIntegers) {
            char *start = text->data + text->length;
            if (char *end = fixedDigits(start, value, precision)) {
                *end = '\0';
                text->length += static_cast<size_t>(end - start);
                return;
            }
        } else {
            char digits[64];
            if (const char *end = fixedDigits(digits, value, precision))
                return appendBytes(text, digits, static_cast<size_t>(end - digits));
        }
    }
    char digits[kDigitsSize];
    const auto written =
        std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, precision);
    appendBytes(text, digits, static_cast<size_t>(written.ptr - digits));
}

void appendScientific(TextBuffer *text, double value, int decimals) {
    if (!std::isfinite(value)) return appendNonFinite(text, value);
    const int precision = clampedPrecision(decimals);
    // Straight into the text when it has room for the longest such form:
    // a sign, 9 digits, the point and "E-324".
    constexpr size_t kLongestByIntegers = 24;
    if (precision <= kLargestScientificPrecision &&
        text->capacity - 1 - text->length >= kLongestByIntegers) {
        char *start = text->data + text->length;
        if (char *end = scientificByIntegers(start, value, precision)) {
            *end = '\0';
            text->length += static_cast<size_t>(end - start);
            return;
        }
    }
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
