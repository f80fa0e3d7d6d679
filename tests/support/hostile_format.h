// One call of the value formatter on a sheet context set up by hand, as the
// format fuzz target, its seeds and the regression replay encode it.
#ifndef TESTS_SUPPORT_HOSTILE_FORMAT_H
#define TESTS_SUPPORT_HOSTILE_FORMAT_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "records/page_setup.h"
#include "records/sheet_layout.h"

namespace hostile {

struct FormatCase {
    uint8_t code = 0;
    uint8_t decimals = 0;
    int32_t columnWidth = wbr::kOpenColumnWidth;
    bool hasFont = false;
    uint8_t fontSize = 10;
    uint64_t valueBits = 0;  // the double's bit pattern
    bool dateStyle = false;  // styleName "Date", else "Normal"
    uint16_t fileVersion = wbr::kOpenFileVersion;
    bool hasPicture = false;  // a custom format text is set
    std::string picture;
};

// Byte layout: code, decimals, width (4, little-endian), flags (bit 0 font,
// bit 1 "Date" style, bit 2 picture present), font size, value (8,
// little-endian), file version (2), then the picture text. Short inputs read
// as zeros.
FormatCase decodeFormatCase(const uint8_t *data, std::size_t size);
std::vector<uint8_t> encodeFormatCase(const FormatCase &formatCase);
FormatCase formatCaseOf(uint8_t code, double value, uint8_t decimals = 0,
                        const std::string &picture = "", bool dateStyle = false);

struct FormatOutcome {
    bool hasText = false;
    std::string text;
    std::string problem;  // empty when the call behaved
};

FormatOutcome runFormatCase(const FormatCase &formatCase);

}  // namespace hostile

#endif
