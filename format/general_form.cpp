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

void formatGeneral(TextBuffer *text, double value, int32_t fitWidth) {
    int32_t whole = 0;
    if (wholeInt32(value, &whole)) {
        clearText(text);
        appendInteger(text, whole, 1);
        if (static_cast<int64_t>(text->length) > fitWidth) writeShortScientific(text, value);
        return;
    }
    clearText(text);
    appendFixed(text, value, kGeneralDecimals);
    // The point stands before the last eight digits; looked for only when a
    // text too long for the area was cut.
    const char *data = text->data;
    size_t length = text->length;
    size_t pointAt = length;
    if (length > kGeneralDecimals && data[length - 1 - kGeneralDecimals] == '.') {
        pointAt = length - 1 - kGeneralDecimals;
    } else if (const void *point = std::memchr(data, '.', length)) {
        pointAt = static_cast<size_t>(static_cast<const char *>(point) - data);
    }
    if (pointAt < length) {
        while (length > 1 && data[length - 1] == '0') --length;
        if (length > 1 && data[length - 1] == '.') --length;
        cutText(text, length);
    }
    const bool zero =
        (length == 1 && data[0] == '0') || (length == 2 && data[0] == '-' && data[1] == '0');
    if (fitWidth <= 0 || zero) return writeShortScientific(text, value);
    if (fitWidth == 1) {
        if (length >= 2 && data[1] == '.')
            cutText(text, 1);
        else
            writeShortScientific(text, value);
        return;
    }
    // The point is still there when a fraction digit other than 0 was.
    const bool hasPoint = pointAt < length;
    const size_t cut = static_cast<size_t>(fitWidth) - 1;
    if (hasPoint && length > cut) {
        // A cut inside the whole part would show a smaller number than the
        // cell holds; such a value does not fit.
        if (pointAt > cut) return writeShortScientific(text, value);
        cutText(text, cut);
        length = text->length;
    }
    if (length > static_cast<size_t>(fitWidth)) writeShortScientific(text, value);
}

}  // namespace wbr
