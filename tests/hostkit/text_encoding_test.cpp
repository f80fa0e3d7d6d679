/*
 * Checks the conversion from Windows-1252 to UTF-8 in three ways: chosen single bytes against
 * their exact UTF-8 form, the whole byte range for distinct code points, and mixed text for order.
 */
#include "hostkit/text_encoding.h"

#include <gtest/gtest.h>

#include <set>

namespace hostkit {
namespace {

TEST(TextEncoding, ConvertsWindows1252ToUtf8) {
    struct Case {
        unsigned char byte;
        const char *utf8;
    };
    const Case cases[] = {
        {0x41, "A"},        {0x80, "\xE2\x82\xAC"},  // euro sign
        {0x81, "\xC2\x81"},                          // undefined bytes map to C1 controls
        {0x8D, "\xC2\x8D"}, {0x8F, "\xC2\x8F"},     {0x90, "\xC2\x90"},
        {0x9D, "\xC2\x9D"}, {0x92, "\xE2\x80\x99"},  // right single quote
        {0x9F, "\xC5\xB8"},                          // Y with diaeresis
        {0xA0, "\xC2\xA0"}, {0xE9, "\xC3\xA9"},     {0xFF, "\xC3\xBF"},
    };
    for (const Case &c : cases) {
        char byte = static_cast<char>(c.byte);
        EXPECT_EQ(utf8From1252(std::string_view(&byte, 1)), c.utf8) << int(c.byte);
    }
}

TEST(TextEncoding, EveryByteHasItsOwnCodePoint) {
    std::set<char32_t> seen;
    for (int byte = 0; byte < 256; ++byte)
        seen.insert(codePointFrom1252(static_cast<unsigned char>(byte)));
    // A set drops duplicates, so a size of 256 means that no two bytes share a code point and the
    // conversion loses nothing.
    EXPECT_EQ(seen.size(), 256u);
}

TEST(TextEncoding, KeepsAsciiAndMixedTextInOrder) {
    EXPECT_EQ(utf8From1252("Caf\xE9 \x80 5"), "Caf\xC3\xA9 \xE2\x82\xAC 5");
    EXPECT_EQ(utf8From1252(""), "");
}

}  // namespace
}  // namespace hostkit
