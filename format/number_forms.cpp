#include "format/number_forms.h"

#include <cmath>
#include <cstring>

#include "format/format_codes.h"
#include "format/number_text.h"

namespace wbr {

namespace {

// Holds "%.*f" of the largest double with 255 decimals, grouped.
constexpr size_t kGroupedSize = 1024;

// "%.*f" of |value|, grouped, between prefix and suffix; the negative form
// when the value is below 0. A negative zero is not below 0 and is written
// as a zero without sign.
void formatGrouped(TextBuffer *text, double value, int decimals, const char *prefix,
                   const char *suffix, const char *negativePrefix, const char *negativeSuffix) {
    char storage[kGroupedSize];
    TextBuffer number = textOver(storage, sizeof storage);
    appendFixed(&number, std::fabs(value), decimals);
    groupThousands(&number);
    const bool negative = value < 0;
    appendString(text, negative ? negativePrefix : prefix);
    appendBytes(text, number.data, number.length);
    appendString(text, negative ? negativeSuffix : suffix);
}

}  // namespace

void groupThousands(TextBuffer *text) {
    const char *point = static_cast<const char *>(std::memchr(text->data, '.', text->length));
    const size_t whole = point ? static_cast<size_t>(point - text->data) : text->length;
    if (whole < 3) return;
    size_t commas = (whole - 1) / 3;
    const size_t room = text->capacity - 1 - text->length;
    if (commas > room) commas = room;
    if (commas == 0) return;
    // Move the text right from its end, putting commas in as the whole
    // part's digits pass three at a time.
    char *data = text->data;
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
    formatGrouped(text, value, decimals, "$", " ", "($", ") ");
}

void formatPercent(TextBuffer *text, double value, int decimals) {
    appendFixed(text, value * 100, decimals);
    appendChar(text, '%');
}

void formatComma(TextBuffer *text, double value, int decimals) {
    formatGrouped(text, value, decimals, "", " ", "(", ") ");
}

}  // namespace wbr
