#include "format/number_forms.h"

#include <cmath>
#include <cstring>
#include <string_view>

#include "format/format_codes.h"
#include "format/number_text.h"

namespace wbr {

namespace {

// Holds "%.*f" of the largest double with 255 decimals, grouped.
constexpr size_t kGroupedSize = 1024;

// The texts around a grouped number, by its sign; their lengths are known
// here, so they are copied without a look for their ends.
struct GroupedAffixes {
    std::string_view prefix, suffix, negativePrefix, negativeSuffix;
};

constexpr GroupedAffixes kCurrencyAffixes{"$", " ", "($", ") "};
constexpr GroupedAffixes kCommaAffixes{"", " ", "(", ") "};

// The affixes are at most this long.
constexpr size_t kLongestAffix = 2;

constexpr bool affixesFit(const GroupedAffixes &a) {
    return a.prefix.size() <= kLongestAffix && a.suffix.size() <= kLongestAffix &&
           a.negativePrefix.size() <= kLongestAffix && a.negativeSuffix.size() <= kLongestAffix;
}
static_assert(affixesFit(kCurrencyAffixes) && affixesFit(kCommaAffixes));

void appendView(TextBuffer *text, std::string_view view) {
    appendBytes(text, view.data(), view.size());
}

// An affix written where the text has room for it: a byte or two, fewer
// than a call costs.
char *putAffix(char *out, std::string_view affix) {
    for (char c : affix) *out++ = c;
    return out;
}

// "%.*f" of |value|, grouped, between prefix and suffix; the negative form
// when the value is below 0. A negative zero is not below 0 and is written
// as a zero without sign.
void formatGrouped(TextBuffer *text, double value, int decimals, const GroupedAffixes &affixes) {
    const bool negative = value < 0;
    const std::string_view prefix = negative ? affixes.negativePrefix : affixes.prefix;
    const std::string_view suffix = negative ? affixes.negativeSuffix : affixes.suffix;
    // The number is grouped in an area of kGroupedSize, then put between
    // its affixes: in place when the text has room for all of it (a cell's
    // text always has), which gives the same bytes without the copies.
    const bool inPlace = text->capacity - 1 - text->length >= kGroupedSize + 2 * kLongestAffix;
    char storage[kGroupedSize];
    TextBuffer number = textOver(storage, sizeof storage);
    if (inPlace) {
        char *start = putAffix(text->data + text->length, prefix);
        number = TextBuffer{start, kGroupedSize, 0};
    }
    appendFixed(&number, std::fabs(value), decimals);
    // A finite value's text ends in exactly its decimals and their point,
    // so its whole part is known without a look for the point.
    if (std::isfinite(value)) {
        const int shown = decimals < 0 ? 0 : decimals > kMaxPrecision ? kMaxPrecision : decimals;
        groupWholeDigits(&number, number.length - (shown > 0 ? static_cast<size_t>(shown) + 1 : 0));
    } else {
        groupThousands(&number);
    }
    if (inPlace) {
        char *end = putAffix(number.data + number.length, suffix);
        *end = '\0';
        text->length = static_cast<size_t>(end - text->data);
        return;
    }
    appendView(text, prefix);
    appendBytes(text, number.data, number.length);
    appendView(text, suffix);
}

}  // namespace

void groupThousands(TextBuffer *text) {
    // The whole part is a few digits: looked for here rather than by a call.
    size_t whole = 0;
    while (whole < text->length && text->data[whole] != '.') ++whole;
    groupWholeDigits(text, whole);
}

void groupWholeDigits(TextBuffer *text, size_t whole) {
    if (whole < 3) return;
    size_t commas = (whole - 1) / 3;
    const size_t room = text->capacity - 1 - text->length;
    if (commas > room) commas = room;
    if (commas == 0) return;
    char *data = text->data;
    if (commas == (whole - 1) / 3) {
        // Room for every comma: the fraction and NUL move once, then the
        // groups of three from the right, the first one to three digits
        // staying where they are.
        std::memmove(data + whole + commas, data + whole, text->length - whole + 1);
        size_t from = whole;
        size_t to = whole + commas;
        while (to > from) {
            from -= 3;
            to -= 3;
            char group[3];
            std::memcpy(group, data + from, 3);
            std::memcpy(data + to, group, 3);
            data[--to] = ',';
        }
        text->length += commas;
        return;
    }
    // Move the text right from its end, putting commas in as the whole
    // part's digits pass three at a time.
    size_t from = text->length;
    size_t to = text->length + commas;
    data[to] = '\0';
    while (from > whole) data[--to] = data[--from];
    size_t digits = 0;
    while (from > 0 && to > from) {
        data[--to] = data[--from];
        if (++digits % 3 == 0 && from > 0) data[--to] = ',';
    }
    text->length += commas;
}

void formatBar(TextBuffer *text, uint16_t *alignFlags, double value, int32_t fitWidth) {
    *alignFlags = kBarAlign;
    if (value == 0) return appendChar(text, '.');
    const double magnitude = std::fabs(value);
    // Written so that a NaN, which is no count, also overflows.
    if (!(magnitude <= static_cast<double>(fitWidth))) {
        *alignFlags = kOverflowAlign;
        return appendChar(text, '*');
    }
    // magnitude <= fitWidth, so the count fits; a bar beyond the work area
    // is cut at its end.
    appendRepeated(text, value > 0 ? '+' : '-', static_cast<uint64_t>(std::ceil(magnitude)));
}

void formatFixed(TextBuffer *text, double value, int decimals) {
    appendFixed(text, value, decimals);
}

void formatScientific(TextBuffer *text, double value, int decimals) {
    appendScientific(text, value, decimals);
}

void formatCurrency(TextBuffer *text, double value, int decimals) {
    formatGrouped(text, value, decimals, kCurrencyAffixes);
}

void formatPercent(TextBuffer *text, double value, int decimals) {
    appendFixed(text, value * 100, decimals);
    appendChar(text, '%');
}

void formatComma(TextBuffer *text, double value, int decimals) {
    formatGrouped(text, value, decimals, kCommaAffixes);
}

}  // namespace wbr
