// What the value formatter is given and what it changes besides the text:
// a small record of the cell's format, value and fit, filled by the cell
// readers from the sheet's state, so that the formatter needs nothing of the
// reader.
#ifndef WBR_FORMAT_FORMAT_INPUT_H
#define WBR_FORMAT_FORMAT_INPUT_H

#include <cstdint>

#include "wbr_host.h"

namespace wbr {

struct FormatInput {
    uint8_t code;              // a FormatCode
    uint8_t decimals;          // of the numeric forms
    const char *customFormat;  // the format text for codes from 0x71 on; null for none
    const char *styleName;     // the cell's named style, NUL-terminated
    double value;
    int32_t fitWidth;      // characters the cell's column holds at its font size
    uint16_t fileVersion;  // the workbook's; 0x1007 shows 24-hour forms on the 12-hour clock
    HostServices *host;    // upper and lower case of date-time picture texts
};

struct FormatOutcome {
    uint16_t alignFlags;     // the cell's; the bar and the overflow forms rewrite it
    int32_t pictureSection;  // set to the section a numeric picture chose: 0, 1 or 2
};

}  // namespace wbr

#endif
