// A bounded text under construction: every append stops at the area's end,
// so no form can write past the storage it was given.
#ifndef WBR_FORMAT_TEXT_BUFFER_H
#define WBR_FORMAT_TEXT_BUFFER_H

#include <cstddef>
#include <cstdint>

namespace wbr {

struct TextBuffer {
    char *data;       // always NUL-terminated
    size_t capacity;  // bytes of storage, the NUL included
    size_t length;
};

// An empty text over `size` bytes of storage (size >= 1).
TextBuffer textOver(char *storage, size_t size);
void clearText(TextBuffer *text);
bool textFull(const TextBuffer *text);
// Drops everything from `length` on.
void cutText(TextBuffer *text, size_t length);

void appendChar(TextBuffer *text, char c);
void appendBytes(TextBuffer *text, const char *bytes, size_t count);
void appendString(TextBuffer *text, const char *string);
void appendRepeated(TextBuffer *text, char c, uint64_t count);
// "%.*d": at least minDigits digits, zero-padded after the sign.
void appendInteger(TextBuffer *text, int64_t value, int minDigits);

}  // namespace wbr

#endif
