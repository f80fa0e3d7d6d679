// Workbook texts are Windows-1252 bytes; what the tools and the C API hand out
// is UTF-8.
#ifndef HOSTKIT_TEXT_ENCODING_H
#define HOSTKIT_TEXT_ENCODING_H

#include <cstdint>
#include <string>
#include <string_view>

namespace hostkit {

// The Unicode code point of one Windows-1252 byte. The five bytes that the
// code page leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1
// controls of the same value, as the usual conversion tables do.
char32_t codePointFrom1252(unsigned char byte);

void appendUtf8(std::string &out, char32_t codePoint);
void appendUtf8From1252(std::string &out, std::string_view bytes);
std::string utf8From1252(std::string_view bytes);

// The length of the well-formed UTF-8 sequence that starts text (1 to 4), or
// 0 when it starts with a byte that begins none (overlong forms, surrogates
// and code points beyond U+10FFFF are not well-formed).
std::size_t utf8SequenceLength(std::string_view text);

// Text from outside (a file name) made valid UTF-8: each byte that does not
// belong to a well-formed sequence becomes U+FFFD.
std::string validUtf8(std::string_view bytes);

}  // namespace hostkit

#endif
