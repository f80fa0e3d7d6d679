// The eleven bytes of an attribute record (0xCE) from named fields, for the
// fixtures of every test: a test names the fields it sets and the others are
// 0, as in attributeBytes({.format = 0x12, .font = 2}).
#ifndef TESTS_SUPPORT_ATTRIBUTE_BYTES_H
#define TESTS_SUPPORT_ATTRIBUTE_BYTES_H

#include <cstdint>
#include <vector>

namespace testsupport {

// Each field is one byte of the record, as the record holds it.
struct AttributeFields {
    uint8_t format = 0;          // 0: the format code, decimals in the low bits of 0x10 to 0x70
    uint8_t alignment = 0;       // 1: bits 0-2 horizontal, 3-4 vertical, 7 wrap
    uint8_t colors = 0;          // 2: colour indexes of A (bits 0-3) and B (bits 4-7)
    uint8_t patternAndText = 0;  // 3: fill pattern (bits 0-2), text colour index (bits 4-7)
    uint8_t font = 0;            // 4: font id
    uint8_t borders = 0;         // 5: border styles, two bits each, border 1 lowest
    uint8_t namedStyle = 0;      // 7: named-style number
    uint8_t borderColors12 = 0;  // 8: colour indexes of borders 1 (bits 0-3) and 2
    uint8_t borderColors34 = 0;  // 9: of borders 3 and 4
};

inline std::vector<uint8_t> attributeBytes(const AttributeFields &f) {
    return {f.format, f.alignment,  f.colors,         f.patternAndText, f.font, f.borders,
            0,        f.namedStyle, f.borderColors12, f.borderColors34, 0};
}

}  // namespace testsupport

#endif
