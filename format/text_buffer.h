// A bounded text under construction: every append stops at the area's end,
// so no form can write past the storage it was given.
#ifndef WBR_FORMAT_TEXT_BUFFER_H
#define WBR_FORMAT_TEXT_BUFFER_H

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace wbr {

struct TextBuffer {
    char *data;       // always NUL-terminated
    size_t capacity;  // bytes of storage, the NUL included
    size_t length;
};

// "00" to "99": numbers are written two digits at a time from it.
struct DigitPairs {
    char of[200];
};

constexpr DigitPairs makeDigitPairs() {
    DigitPairs pairs{};
    for (int i = 0; i < 100; ++i) {
        pairs.of[2 * i] = static_cast<char>('0' + i / 10);
        pairs.of[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
    return pairs;
}

inline constexpr DigitPairs kDigitPairs = makeDigitPairs();

// The powers of 10 that a count of digits starts at, but 0 for the one
// digit, so that 0 too has one.
inline constexpr uint32_t kDigitCountStarts[10] = {
    0, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000};

// Decimal digits of a 32-bit value: the bit length gives the count within
// one (log10(2) is about 1233 / 4096), the power of 10 it starts at settles
// it (it agrees with to_chars for every 32-bit value).
inline int digitCount(uint32_t value) {
    const int guess = (std::bit_width(value | 1) * 1233) >> 12;  // 0 to 9
    return guess + 1 - (value < kDigitCountStarts[guess] ? 1 : 0);
}

// The digits of value ending at `end`, two at a time from the right.
inline void writeDigitsBefore(char *end, uint32_t value) {
    while (value >= 100) {
        end -= 2;
        std::memcpy(end, kDigitPairs.of + 2 * (value % 100), 2);
        value /= 100;
    }
    if (value >= 10)
        std::memcpy(end - 2, kDigitPairs.of + 2 * value, 2);
    else
        end[-1] = static_cast<char>('0' + value);
}

// The few-instruction operations are inline: the forms call them for
// nearly every character of a date or time.

// An empty text over `size` bytes of storage (size >= 1).
inline TextBuffer textOver(char *storage, size_t size) {
    storage[0] = '\0';
    return TextBuffer{storage, size, 0};
}

inline void clearText(TextBuffer *text) {
    text->length = 0;
    text->data[0] = '\0';
}

inline bool textFull(const TextBuffer *text) { return text->length + 1 >= text->capacity; }

// Drops everything from `length` on.
inline void cutText(TextBuffer *text, size_t length) {
    if (length >= text->length) return;
    text->length = length;
    text->data[length] = '\0';
}

inline void appendChar(TextBuffer *text, char c) {
    if (textFull(text)) return;
    text->data[text->length++] = c;
    text->data[text->length] = '\0';
}

void appendBytes(TextBuffer *text, const char *bytes, size_t count);
void appendString(TextBuffer *text, const char *string);
void appendRepeated(TextBuffer *text, char c, uint64_t count);
// appendInteger for any value and width.
void appendIntegerAnyWidth(TextBuffer *text, int64_t value, int minDigits);
// appendInteger for 0 to 9999 with at most 4 digits' padding (years, days
// and months of the date texts): the digits by pairs, in a call of a few
// instructions.
void appendSmallInteger(TextBuffer *text, uint32_t value, int minDigits);
// appendInteger without padding (the General form's whole numbers): a
// small call for magnitudes of 32 bits.
void appendWholeNumber(TextBuffer *text, int64_t value);

// "%.*d": at least minDigits digits, zero-padded after the sign. The two
// digits of a date or a time of day, most of the calls, are written here:
// a call for them would cost more than the digits.
inline void appendInteger(TextBuffer *text, int64_t value, int minDigits) {
    if (minDigits == 2 && value >= 0 && value < 100 && text->capacity - text->length >= 3) {
        char *out = text->data + text->length;
        std::memcpy(out, kDigitPairs.of + 2 * value, 2);
        out[2] = '\0';
        text->length += 2;
        return;
    }
    if (value >= 0 && value < 10000 && minDigits <= 4)
        return appendSmallInteger(text, static_cast<uint32_t>(value), minDigits);
    if (minDigits <= 1) return appendWholeNumber(text, value);
    appendIntegerAnyWidth(text, value, minDigits);
}

}  // namespace wbr

#endif
