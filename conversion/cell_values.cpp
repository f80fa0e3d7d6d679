#include "conversion/cell_values.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace wbrconv {

const char *valueTypeName(wbr::ValueType type) {
    switch (type) {
        case wbr::ValueType::Blank: return "blank";
        case wbr::ValueType::Number: return "number";
        case wbr::ValueType::Date: return "date";
        case wbr::ValueType::Time: return "time";
        case wbr::ValueType::DateTime: return "datetime";
        case wbr::ValueType::Text: return "text";
        case wbr::ValueType::Error: return "error";
    }
    return "blank";
}

const char *formatKindName(wbr::FormatFamily family) {
    switch (family) {
        case wbr::FormatFamily::General: return "general";
        case wbr::FormatFamily::Fixed: return "fixed";
        case wbr::FormatFamily::Scientific: return "scientific";
        case wbr::FormatFamily::Currency: return "currency";
        case wbr::FormatFamily::Percent: return "percent";
        case wbr::FormatFamily::Comma: return "comma";
        case wbr::FormatFamily::Bar: return "bar";
        case wbr::FormatFamily::Hidden: return "hidden";
        case wbr::FormatFamily::DateForm: return "date";
        case wbr::FormatFamily::TimeForm: return "time";
        case wbr::FormatFamily::Custom: return "custom";
    }
    return "general";
}

namespace {

constexpr double kExactIntegers = 9007199254740992.0;  // 2^53
constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
constexpr int kMostDecimals = 9;
constexpr double kOneTestBelow = 2097152.0;  // 2^21

// The value as a whole number m of `decimals` places: "m" with a point
// before its last `decimals` digits, zeros in front where it has fewer.
char *writeScaled(char *out, int64_t scaled, int decimals) {
    char digits[24];
    const uint64_t magnitude = scaled < 0 ? 0 - static_cast<uint64_t>(scaled) : scaled;
    char *end = std::to_chars(digits, digits + sizeof digits, magnitude).ptr;
    const auto count = static_cast<int>(end - digits);
    if (scaled < 0) *out++ = '-';
    if (count <= decimals) {
        *out++ = '0';
        *out++ = '.';
        for (int i = count; i < decimals; ++i) *out++ = '0';
        std::memcpy(out, digits, static_cast<std::size_t>(count));
        return out + count;
    }
    const int whole = count - decimals;
    std::memcpy(out, digits, static_cast<std::size_t>(whole));
    out += whole;
    *out++ = '.';
    std::memcpy(out, digits + whole, static_cast<std::size_t>(decimals));
    return out + decimals;
}

}  // namespace

char *writeShortestDouble(char *out, double value) {
    if (value == 0 && std::signbit(value)) {
        std::memcpy(out, "-0.0", 4);
        return out + 4;
    }
    const double magnitude = std::fabs(value);
    // Whole numbers that a double holds exactly, as their digits.
    if (magnitude < kExactIntegers && std::trunc(value) == value)
        return std::to_chars(out, out + kShortestDoubleBytes, static_cast<int64_t>(value)).ptr;
    // Most stored fractions have a few decimals: the fewest that give back
    // the double make the shortest text. m / 10^k, both exact, rounds to the
    // double as reading "m e-k" does, so the check is the round trip itself.
    if (magnitude >= 1e-3 && magnitude < kOneTestBelow) {
        // Below 2^21 the double's error times 10^9 and the product's
        // rounding stay under a half: if any k up to 9 gives the double back,
        // m 10^(9-k) is the rounded product, and its trailing zeros give the
        // fewest decimals. One test answers for all nine.
        const double scaled = std::nearbyint(value * kPowersOfTen[kMostDecimals]);
        if (scaled / kPowersOfTen[kMostDecimals] == value) {
            auto digits = static_cast<int64_t>(scaled);
            int decimals = kMostDecimals;
            while (decimals > 1 && digits % 10 == 0) {
                digits /= 10;
                --decimals;
            }
            return writeScaled(out, digits, decimals);
        }
    } else if (magnitude >= kOneTestBelow && magnitude < 1e15) {
        for (int decimals = 1; decimals <= kMostDecimals; ++decimals) {
            const double scaled = std::nearbyint(value * kPowersOfTen[decimals]);
            if (std::fabs(scaled) >= kExactIntegers) break;
            if (scaled / kPowersOfTen[decimals] == value)
                return writeScaled(out, static_cast<int64_t>(scaled), decimals);
        }
    }
    // std::to_chars's shortest form.
    return std::to_chars(out, out + kShortestDoubleBytes, value).ptr;
}

void appendShortestDouble(std::string &out, double value) {
    char text[kShortestDoubleBytes];
    out.append(text, static_cast<std::size_t>(writeShortestDouble(text, value) - text));
}

void appendValueText1252(std::string &out, const wbr::CellValue &value) {
    switch (value.type) {
        case wbr::ValueType::Number:
            if (std::isnan(value.number))
                out.append("nan");
            else if (std::isinf(value.number))
                out.append(value.number < 0 ? "-inf" : "inf");
            else
                appendShortestDouble(out, value.number);
            return;
        case wbr::ValueType::Date:
        case wbr::ValueType::Time:
        case wbr::ValueType::DateTime: out.append(value.iso, value.isoLength); return;
        case wbr::ValueType::Text: out.append(value.text, value.textLength); return;
        case wbr::ValueType::Blank:
        case wbr::ValueType::Error: return;
    }
}

}  // namespace wbrconv
