#include "format/text_buffer.h"

#include <charconv>
#include <cstring>

#include "internal/small_copy.h"

namespace wbr {

void appendBytes(TextBuffer *text, const char *bytes, size_t count) {
    const size_t room = text->capacity - 1 - text->length;
    if (count > room) count = room;
    copyFewBytes(text->data + text->length, bytes, count);
    text->length += count;
    text->data[text->length] = '\0';
}

void appendString(TextBuffer *text, const char *string) {
    // Copied as its end is looked for, in one pass: the strings appended
    // are a few bytes (names, "AM", a picture's result), fewer than a call
    // to strnlen and a second pass cost.
    const size_t room = text->capacity - 1 - text->length;
    char *out = text->data + text->length;
    size_t count = 0;
    for (char c; count < room && (c = string[count]) != '\0'; ++count) out[count] = c;
    out[count] = '\0';
    text->length += count;
}

void appendRepeated(TextBuffer *text, char c, uint64_t count) {
    const size_t room = text->capacity - 1 - text->length;
    const size_t n = count > room ? room : static_cast<size_t>(count);
    std::memset(text->data + text->length, c, n);
    text->length += n;
    text->data[text->length] = '\0';
}

void appendSmallInteger(TextBuffer *text, uint32_t value, int minDigits) {
    if (text->capacity - text->length < 5) return appendIntegerAnyWidth(text, value, minDigits);
    int count = value < 10 ? 1 : value < 100 ? 2 : value < 1000 ? 3 : 4;
    if (count < minDigits) count = minDigits;
    char *out = text->data + text->length;
    const char *high = kDigitPairs.of + 2 * (value / 100);
    const char *low = kDigitPairs.of + 2 * (value % 100);
    switch (count) {
        case 1: out[0] = low[1]; break;
        case 2: std::memcpy(out, low, 2); break;
        case 3:
            out[0] = high[1];
            std::memcpy(out + 1, low, 2);
            break;
        default:
            std::memcpy(out, high, 2);
            std::memcpy(out + 2, low, 2);
            break;
    }
    out[count] = '\0';
    text->length += static_cast<size_t>(count);
}

void appendWholeNumber(TextBuffer *text, int64_t value) {
    const uint64_t magnitude =
        value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    // A sign, 10 digits and the NUL.
    if (magnitude > 0xFFFFFFFF || text->capacity - text->length < 12)
        return appendIntegerAnyWidth(text, value, 1);
    char *out = text->data + text->length;
    if (value < 0) *out++ = '-';
    const auto small = static_cast<uint32_t>(magnitude);
    out += digitCount(small);
    writeDigitsBefore(out, small);
    *out = '\0';
    text->length = static_cast<size_t>(out - text->data);
}

void appendIntegerAnyWidth(TextBuffer *text, int64_t value, int minDigits) {
    // The magnitude as unsigned, so that the most negative value has one too.
    const uint64_t magnitude =
        value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    // Straight into the text when it has room for a sign and 20 digits.
    if (minDigits <= 20 && text->capacity - 1 - text->length >= 21) {
        char *out = text->data + text->length;
        if (value < 0) *out++ = '-';
        if (minDigits == 2 && magnitude < 100) {
            // The two digits of a negative date or time field.
            out[0] = static_cast<char>('0' + magnitude / 10);
            out[1] = static_cast<char>('0' + magnitude % 10);
            out += 2;
        } else if (minDigits <= 1) {
            // The General form's whole numbers fit 32 bits, whose digits
            // are cheaper to split off than 64 bits' are.
            if (magnitude <= 0xFFFFFFFF) {
                const auto small = static_cast<uint32_t>(magnitude);
                out += digitCount(small);
                writeDigitsBefore(out, small);
            } else
                out = std::to_chars(out, out + 20, magnitude).ptr;
        } else {
            char digits[20];
            const size_t count = static_cast<size_t>(
                std::to_chars(digits, digits + sizeof digits, magnitude).ptr - digits);
            if (count < static_cast<size_t>(minDigits)) {
                std::memset(out, '0', static_cast<size_t>(minDigits) - count);
                out += static_cast<size_t>(minDigits) - count;
            }
            std::memcpy(out, digits, count);
            out += count;
        }
        *out = '\0';
        text->length = static_cast<size_t>(out - text->data);
        return;
    }
    char digits[24];
    const auto written = std::to_chars(digits, digits + sizeof digits, magnitude);
    const size_t count = static_cast<size_t>(written.ptr - digits);
    if (value < 0) appendChar(text, '-');
    if (minDigits > 0 && count < static_cast<size_t>(minDigits))
        appendRepeated(text, '0', static_cast<size_t>(minDigits) - count);
    appendBytes(text, digits, count);
}

}  // namespace wbr
