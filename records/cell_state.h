// The format state of the cell at hand: set by attribute resolution (and by
// some settings records), read by the cell readers and the formatter.
#ifndef WBR_RECORDS_CELL_STATE_H
#define WBR_RECORDS_CELL_STATE_H

#include <cstdint>

namespace wbr {

constexpr uint32_t kTextCell = 1;
constexpr uint32_t kNumericCell = 2;

struct CellState {
    uint32_t cellKind;        // kTextCell or kNumericCell
    uint16_t attributeIndex;  // the cell's attribute id
    uint8_t formatCode;
    uint8_t formatDecimals;
    char *customFormat;      // owned copy of the format text of formatCode
    char styleName[32];      // the named style of the last resolved attribute
    int32_t pictureSection;  // 0 positive, 1 zero, 2 negative: of the last numeric picture
};

}  // namespace wbr

#endif
