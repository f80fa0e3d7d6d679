/*
 * Converts Windows-1252 bytes to UTF-8 and makes arbitrary bytes valid UTF-8. The first path looks
 * up each non-ASCII byte's code point and encodes it; the second measures the sequence at the
 * front of the input, then copies it or puts U+FFFD in its place. Both write through appendUtf8,
 * and nothing is kept between calls.
 */
#include "hostkit/text_encoding.h"

namespace hostkit {

namespace {

// 0x80 to 0x9F; the rest of the code page equals Latin-1.
constexpr char16_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

}  // namespace

char32_t codePointFrom1252(unsigned char byte) {
    // Byte 0x80 takes entry 0, U+20AC; a byte outside the range, such as 0xE9, is its own code
    // point.
    if (byte >= 0x80 && byte <= 0x9F) return kHighControls[byte - 0x80];
    return byte;
}

// Does not check c, so callers must pass a code point up to U+10FFFF that is no surrogate. U+20AC
// takes the three-byte branch and gives E2 82 AC.
void appendUtf8(std::string &out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// ASCII runs, nearly every text, go in with one append.
void appendUtf8From1252(std::string &out, std::string_view bytes) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        auto byte = static_cast<unsigned char>(bytes[i]);
        if (byte < 0x80) continue;
        // start is the first byte not yet copied, so the pending run must go in before the
        // converted byte.
        out.append(bytes.data() + start, i - start);
        appendUtf8(out, codePointFrom1252(byte));
        start = i + 1;
    }
    // The run after the last converted byte; empty when the text ends with one.
    out.append(bytes.data() + start, bytes.size() - start);
}

std::string utf8From1252(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    appendUtf8From1252(out, bytes);
    return out;
}

std::size_t utf8SequenceLength(std::string_view text) {
    if (text.empty()) return 0;
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
    // 0xC0 and 0xC1 are left out because they could only start overlong forms of ASCII.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;   // no overlong forms
        if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;  // nothing beyond U+10FFFF
    } else {
        return 0;
    }
    // The size is tested first, so that byte(1) is not read past the end of a cut-off sequence.
    if (text.size() < length || byte(1) < low || byte(1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i)
        if ((byte(i) & 0xC0) != 0x80) return 0;
    return length;
}

std::string validUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    while (!bytes.empty()) {
        std::size_t length = utf8SequenceLength(bytes);
        if (length == 0) {
            appendUtf8(out, 0xFFFD);
            // Skips just the one byte, so the next may start a sequence: E2 82 41 gives U+FFFD
            // twice, then "A".
            length = 1;
        } else {
            out.append(bytes.data(), length);
        }
        bytes.remove_prefix(length);
    }
    return out;
}

}  // namespace hostkit
