/*
 * Turns the Windows-1252 texts of a batch of cells into NUL-terminated UTF-8 held in reusable
 * blocks. Text is first tested eight bytes at a time: pure ASCII is copied as it is, and other
 * text is measured and then encoded into a piece of exactly that size. Font faces and the latest
 * custom format are remembered with pointers into the same blocks, so they must be forgotten
 * whenever the blocks are taken back. Clearing keeps the memory for the next batch, while
 * releasing frees it.
 */
#include "hostkit/capi/cell_texts.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "hostkit/text_encoding.h"
#include "internal/small_copy.h"

namespace capi {

namespace {

constexpr std::size_t kBlockBytes = 64 * 1024;

constexpr uint64_t kHighBits = 0x8080808080808080u;

// Copying through memcpy allows any alignment, which the overlapping reads at a text's end need.
uint64_t wordAt(const char *p) {
    uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

// Gathers the high bits of all bytes and tests them once. A tail shorter than eight is covered by
// rereading the last eight bytes: for length 11, the words at 0 and 3. Below eight bytes that word
// would start before the text, so single bytes are read instead.
bool isAscii(const char *text, std::size_t length) {
    std::size_t i = 0;
    uint64_t high = 0;
    for (; i + 8 <= length; i += 8) high |= wordAt(text + i);
    if (i < length && length >= 8) high |= wordAt(text + length - 8);
    for (; length < 8 && i < length; ++i) high |= static_cast<unsigned char>(text[i]);
    return (high & kHighBits) == 0;
}

// ASCII without a NUL: each byte below 0x80 and above 0.
bool isAsciiWithoutNul(const char *text, std::size_t length) {
    constexpr uint64_t kLowBits = 0x0101010101010101u;
    // The subtraction sets a byte's high bit when the byte is zero, and OR-ing in the word catches
    // bytes from 0x80 up. A borrow can also mark a 0x01 above a zero byte, but only when a real
    // zero is present, so the overall answer stays right.
    auto bad = [](uint64_t word) { return (word | ((word - kLowBits) & ~word)) & kHighBits; };
    if (length < 8) {
        // Unsigned subtraction folds both limits into one test: 0 wraps to a huge number and 0x80
        // gives 0x7F, both refused, while 0x7F gives 0x7E and passes.
        for (std::size_t i = 0; i < length; ++i)
            if (static_cast<unsigned char>(text[i]) - 1u >= 0x7Fu) return false;
        return true;
    }
    uint64_t found = 0;
    std::size_t i = 0;
    for (; i + 8 <= length; i += 8) found |= bad(wordAt(text + i));
    if (i < length) found |= bad(wordAt(text + length - 8));
    return found == 0;
}

// The UTF-8 length of Windows-1252 bytes: every code point of the code page
// takes at most three bytes.
std::size_t utf8Length(const char *text, std::size_t length) {
    std::size_t bytes = 0;
    for (std::size_t i = 0; i < length; ++i) {
        char32_t c = hostkit::codePointFrom1252(static_cast<unsigned char>(text[i]));
        bytes += c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
    }
    return bytes;
}

// Must split code points at the same limits as utf8Length, which sized the output. The byte 0x80,
// U+20AC, becomes E2 82 AC. Returns the place after the last byte, where utf8 puts the NUL.
char *writeUtf8(char *out, const char *text, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) {
        char32_t c = hostkit::codePointFrom1252(static_cast<unsigned char>(text[i]));
        if (c < 0x80) {
            *out++ = static_cast<char>(c);
        } else if (c < 0x800) {
            *out++ = static_cast<char>(0xC0 | (c >> 6));
            *out++ = static_cast<char>(0x80 | (c & 0x3F));
        } else {
            *out++ = static_cast<char>(0xE0 | (c >> 12));
            *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            *out++ = static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

}  // namespace

void TextBlocks::release() {
    // Swapping with an empty vector gives up its capacity too; clear then resets the position,
    // which would otherwise point past the end.
    std::vector<Block>().swap(blocks_);
    clear();
}

char *TextBlocks::allocateInNextBlock(std::size_t bytes) {
    // The next block when it is large enough, else a new one in its place.
    if (block_ < blocks_.size() && used_ > 0) ++block_;
    // The block at this position holds no piece of the current batch, so replacing it leaves every
    // handed-out pointer valid. A request for 100,000 bytes gets a block of just that size.
    if (block_ == blocks_.size() || blocks_[block_].size < bytes) {
        std::size_t size = std::max(bytes, kBlockBytes);
        Block block{std::make_unique<char[]>(size), size};
        if (block_ == blocks_.size())
            blocks_.push_back(std::move(block));
        else
            blocks_[block_] = std::move(block);
    }
    used_ = bytes;
    return blocks_[block_].bytes.get();
}

// The remembered faces and format point into the blocks; kept past this call, they would return
// text that the next batch overwrites.
void BatchTexts::clear() {
    blocks_.clear();
    faceCount_ = 0;
    nextFace_ = 0;
    lastFace_ = 0;
    format_ = formatUtf8_ = nullptr;
}

void BatchTexts::release() {
    blocks_.release();
    clear();
}

const char *BatchTexts::utf8(const char *text, std::size_t length) {
    if (isAscii(text, length)) {
        char *out = blocks_.allocate(length + 1);
        wbr::copyFewBytes(out, text, length);
        out[length] = '\0';
        return out;
    }
    char *out = blocks_.allocate(utf8Length(text, length) + 1);
    *writeUtf8(out, text, length) = '\0';
    return out;
}

const char *BatchTexts::displayText(const char *text) { return utf8(text, std::strlen(text)); }

const char *BatchTexts::displayText(const char *text, std::size_t blockBytes) {
    // The text fills its block when the block ends in its NUL and holds no
    // other; else its end is looked for.
    if (blockBytes > 0 && text[blockBytes - 1] == '\0' && isAsciiWithoutNul(text, blockBytes - 1)) {
        char *out = blocks_.allocate(blockBytes);
        wbr::copyFewBytes(out, text, blockBytes);
        return out;
    }
    return displayText(text);
}

// Tries the face found last, then the others, comparing whole fields, and converts only when none
// matches.
const char *BatchTexts::fontFace(const char (&face)[kFaceBytes]) {
    if (faceCount_ && std::memcmp(faces_[lastFace_].bytes, face, kFaceBytes) == 0)
        return faces_[lastFace_].utf8;
    for (std::size_t i = 0; i < faceCount_; ++i)
        if (std::memcmp(faces_[i].bytes, face, kFaceBytes) == 0) {
            lastFace_ = i;
            return faces_[i].utf8;
        }
    // Once eight faces are held, new ones replace entries 0, 1, 2 and so on in turn. Pointers
    // given out for a replaced face stay good, because its text remains in the blocks until clear.
    lastFace_ = faceCount_ < kFaces ? faceCount_++ : nextFace_++ % kFaces;
    Face &entry = faces_[lastFace_];
    std::memcpy(entry.bytes, face, kFaceBytes);
    entry.utf8 = utf8(face, strnlen(face, kFaceBytes));
    return entry.utf8;
}

const char *BatchTexts::storedText(const char *text, std::size_t length) {
    return utf8(text, length);
}

const char *BatchTexts::isoText(const char *iso, std::size_t length) {
    char *out = blocks_.allocate(length + 1);
    std::memcpy(out, iso, length);
    out[length] = '\0';
    return out;
}

const char *BatchTexts::customFormat(const char *text) {
    // Compares addresses, not characters, so a repeated format costs no scan. Only the latest one
    // is kept: formats that alternate between cells are converted each time.
    if (text != format_) {
        format_ = text;
        formatUtf8_ = utf8(text, std::strlen(text));
    }
    return formatUtf8_;
}

}  // namespace capi
