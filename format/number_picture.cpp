/*
 * Writes a number by a text picture of one to three sections split at semicolons.
 * formatNumberSections chooses the section by the value's sign and passes it on with the
 * magnitude. formatNumberPicture counts the section's places with scanSection, rounds the
 * magnitude to that many decimals, pads it with zeros, and walks the section while a DigitWalk
 * keeps its place in the number text. The result stands in one static area that the next call
 * overwrites, and is null for a section that does not begin with N.
 */
#include "format/number_picture.h"

#include <cmath>
#include <cstring>

#include "format/number_text.h"
#include "format/picture_area.h"
#include "format/text_buffer.h"

namespace wbr {

namespace {

constexpr int kMaxSections = 3;
constexpr size_t kMaxSectionLength = kPictureAreaSize - 1;
constexpr int kDefaultExponentDecimals = 2;

// "%.*f" of the largest double with a section's worth of decimals, and as
// many leading zeros again.
constexpr size_t kNumberTextSize = 2048;

enum PictureSection : int32_t { kPositiveSection = 0, kZeroSection = 1, kNegativeSection = 2 };

char numberPictureOutput[kPictureAreaSize];

struct SectionLayout {
    int wholePlaceholders;
    int decimals;
    int exponentDecimals;
    bool groups;  // a comma before the point
};

bool isPlaceholder(char c) { return c == '0' || c == '9'; }

// Quoted text is text: its characters are neither placeholders nor points.
SectionLayout scanSection(const char *section, size_t length) {
    SectionLayout layout{0, 0, 0, false};
    bool afterPoint = false;
    size_t point = 0;
    for (size_t i = 0; i < length; ++i) {
        const char c = section[i];
        if (c == '\'') {
            const void *close = std::memchr(section + i + 1, '\'', length - i - 1);
            // A quote left open makes the rest of the section text, as it does in the later walk,
            // so nothing after it is counted.
            if (!close) break;
            i = static_cast<size_t>(static_cast<const char *>(close) - section);
        } else if (!afterPoint) {
            if (isPlaceholder(c)) ++layout.wholePlaceholders;
            if (c == ',') layout.groups = true;
            if (c == '.') {
                afterPoint = true;
                point = i;
            }
        } else {
            if (isPlaceholder(c)) ++layout.decimals;
            // The exponent form takes as decimals the characters between point and E: in N0.00E+00
            // these stand at 2 and 5, so 5 - 2 - 1 = 2. An E before any point leaves 0, which
            // later selects the default.
            if (c == 'E') layout.exponentDecimals = static_cast<int>(i - point - 1);
        }
    }
    return layout;
}

size_t pointIndex(const TextBuffer &number) {
    const void *point = std::memchr(number.data, '.', number.length);
    return point ? static_cast<size_t>(static_cast<const char *>(point) - number.data)
                 : number.length;
}

// The walk through a section, digit by digit along the number text.
struct DigitWalk {
    const TextBuffer &number;
    size_t point;  // index of the number's point, or its length
    size_t cursor;
    size_t extra;  // leading digits without a placeholder of their own
    bool groups;
    bool suppressing;
    bool afterPoint;
};

// Writes the whole digits that the picture has no place for, so that a large number keeps them. It
// runs before the first placeholder or the point and then sets extra to 0, so later calls write
// nothing.
void writeExtraDigits(TextBuffer *out, DigitWalk *walk) {
    while (walk->extra > 0 && walk->cursor < walk->point) {
        appendChar(out, walk->number.data[walk->cursor++]);
        --walk->extra;
        walk->suppressing = false;
        // 1234567 under N9,999 has three extra digits: a comma follows the 1, with six digits to
        // come, and the comma before the last three comes from the picture itself, giving
        // 1,234,567.
        const size_t toCome = walk->point - walk->cursor;
        if (walk->groups && toCome > 3 && toCome % 3 == 0) appendChar(out, ',');
    }
    walk->extra = 0;
}

void writePlaceholder(TextBuffer *out, DigitWalk *walk, char placeholder) {
    writeExtraDigits(out, walk);
    if (walk->cursor >= walk->number.length) return;
    const char digit = walk->number.data[walk->cursor];
    if (digit == '.') return;  // more whole placeholders than digits: none left
    ++walk->cursor;
    // 5 under N990 is padded to 005: both nines drop their zeros and the 0 place writes the 5.
    // Under N099 the first place writes its zero and ends the suppression, so the result is 005.
    if (placeholder == '9' && !walk->afterPoint && digit == '0' && walk->suppressing) return;
    appendChar(out, digit);
    walk->suppressing = false;
}

}  // namespace

const char *formatNumberPicture(int32_t pictureSection, const char *section, size_t length,
                                double magnitude, bool nonNegative) {
    if (length > kMaxSectionLength) length = kMaxSectionLength;
    if (length == 0 || section[0] != 'N') return nullptr;
    const SectionLayout layout = scanSection(section, length);

    char fixedStorage[kNumberTextSize / 2];
    TextBuffer fixed = textOver(fixedStorage, sizeof fixedStorage);
    appendFixed(&fixed, magnitude, layout.decimals);
    // Counted after rounding, which can add a digit: 9.99 with one decimal is 10.0 and has two
    // whole digits.
    const size_t whole = pointIndex(fixed);
    const size_t placeholders = static_cast<size_t>(layout.wholePlaceholders);
    size_t extra = 0;
    size_t cursor = 0;
    // The number with zeros before it for the whole placeholders it does
    // not fill; with none to add, the fixed text itself. Both areas hold
    // all of it, so its point is where the zeros and whole digits end.
    char numberStorage[kNumberTextSize];
    TextBuffer number = fixed;
    if (whole < placeholders) {
        number = textOver(numberStorage, sizeof numberStorage);
        appendRepeated(&number, '0', placeholders - whole);
        appendBytes(&number, fixed.data, fixed.length);
    } else {
        extra = whole - placeholders;
    }
    const size_t point = whole < placeholders ? placeholders : whole;
    // Without a whole placeholder a whole part of 0 is not shown: ".50".
    if (placeholders == 0 && whole == 1 && number.data[0] == '0') {
        extra = 0;
        cursor = 1;
    }

    TextBuffer out = textOver(numberPictureOutput, sizeof numberPictureOutput);
    // A negative section brings its own sign, so the minus is added only when a negative value is
    // shown by another section.
    if (!nonNegative && pictureSection < kNegativeSection) appendChar(&out, '-');
    DigitWalk walk{number, point, cursor, extra, layout.groups, true, false};
    for (size_t i = 1; i < length && !textFull(&out); ++i) {
        const char c = section[i];
        switch (c) {
            case '0':
            case '9': writePlaceholder(&out, &walk, c); break;
            case '.':
                writeExtraDigits(&out, &walk);
                if (walk.cursor <= walk.point) walk.cursor = walk.point + 1;
                if (walk.cursor > number.length) walk.cursor = number.length;
                walk.afterPoint = true;
                appendChar(&out, '.');
                break;
            case '%':
                // A percent sign replaces what has been written so far and ends the walk: 0.256
                // under N0.0% becomes 25.6%.
                clearText(&out);
                if (!nonNegative) appendChar(&out, '-');
                appendFixed(&out, magnitude * 100, layout.decimals);
                appendChar(&out, '%');
                return out.data;
            case 'E':
                clearText(&out);
                appendScientific(
                    &out, nonNegative ? magnitude : -magnitude,
                    layout.exponentDecimals ? layout.exponentDecimals : kDefaultExponentDecimals);
                return out.data;
            case '\'': {
                const void *close = std::memchr(section + i + 1, '\'', length - i - 1);
                if (!close) {
                    appendBytes(&out, section + i + 1, length - i - 1);
                    return out.data;
                }
                const size_t end = static_cast<size_t>(static_cast<const char *>(close) - section);
                appendBytes(&out, section + i + 1, end - i - 1);
                i = end;
                break;
            }
            // An unquoted sign is dropped; a minus that is to show stands in quotes, as in N'-'9.
            case '+':
            case '-':
            case ';': break;
            default:
                // A character before the first output is dropped, so 5 under N9,999 shows without
                // the comma.
                if (out.length > 0) appendChar(&out, c);
                break;
        }
    }
    return out.data;
}

const char *formatNumberSections(int32_t *pictureSection, const char *picture, double value) {
    const char *starts[kMaxSections] = {picture, nullptr, nullptr};
    size_t lengths[kMaxSections] = {0, 0, 0};
    int sections = 1;
    const char *start = picture;
    // Section by section, their ends found by the library's scans.
    for (;;) {
        const char *semicolon = std::strchr(start, ';');
        const char *end = semicolon ? semicolon : start + std::strlen(start);
        lengths[sections - 1] = static_cast<size_t>(end - start);
        if (!semicolon) break;
        if (++sections > kMaxSections) return nullptr;
        start = semicolon + 1;
        starts[sections - 1] = start;
    }
    const double magnitude = std::fabs(value);
    const bool nonNegative = value >= 0;  // a negative zero counts as 0 or more
    int chosen = 0;
    int32_t section = kPositiveSection;
    // The negative section is the last of two or of three, yet is reported as 2 both times, which
    // keeps formatNumberPicture from adding a minus.
    if (!nonNegative && sections >= 2) {
        chosen = sections - 1;
        section = kNegativeSection;
    } else if (nonNegative && magnitude == 0 && sections == 3) {
        // Goes by the value before rounding: 0.001 still takes the first section, even where it
        // shows as 0.
        chosen = 1;
        section = kZeroSection;
    }
    *pictureSection = section;
    return formatNumberPicture(section, starts[chosen], lengths[chosen], magnitude, nonNegative);
}

}  // namespace wbr
