#include "format/general_form.h"

#include <cstring>

#include "format/number_text.h"

namespace wbr {

namespace {

constexpr int kGeneralDecimals = 8;

void writeShortScientific(TextBuffer *text, double value) {
    clearText(text);
    appendScientific(text, value, 2);
}

// The value as a 32-bit integer when it is one exactly.
bool wholeInt32(double value, int32_t *whole) {
    if (!(value >= -2147483648.0 && value <= 2147483647.0)) return false;
    *whole = static_cast<int32_t>(value);
    return static_cast<double>(*whole) == value;
}

}  // namespace

void trimTrailingZeros(TextBuffer *text, double value, int decimals) {
    clearText(text);
    appendFixed(text, value, decimals);
    // Only a fraction loses zeros: a text without a point is a whole number.
    if (!std::memchr(text->data, '.', text->length)) return;
    size_t length = text->length;
    while (length > 1 && text->data[length - 1] == '0') --length;
    if (length > 1 && text->data[length - 1] == '.') --length;
    cutText(text, length);
}

void formatGeneral(TextBuffer *text, double value, int32_t fitWidth) {
    int32_t whole = 0;
    if (wholeInt32(value, &whole)) {
        clearText(text);
        appendInteger(text, whole, 1);
        if (static_cast<int64_t>(text->length) > fitWidth) writeShortScientific(text, value);
        return;
    }
    trimTrailingZeros(text, value, kGeneralDecimals);
    if (fitWidth <= 0 || std::strcmp(text->data, "0") == 0 || std::strcmp(text->data, "-0") == 0)
        return writeShortScientific(text, value);
    if (fitWidth == 1) {
        if (text->length >= 2 && text->data[1] == '.')
            cutText(text, 1);
        else
            writeShortScientific(text, value);
        return;
    }
    const char *point = static_cast<const char *>(std::memchr(text->data, '.', text->length));
    const size_t cut = static_cast<size_t>(fitWidth) - 1;
    if (point && text->length > cut) {
        // A cut inside the whole part would show a smaller number than the
        // cell holds; such a value does not fit.
        if (static_cast<size_t>(point - text->data) > cut) return writeShortScientific(text, value);
        cutText(text, cut);
    }
    if (text->length > static_cast<size_t>(fitWidth)) writeShortScientific(text, value);
}

}  // namespace wbr
