// The value the cell at hand holds in its record, beside the text it shows:
// written by the cell readers, read only by the library face's value
// accessor (cells/cell_value.h). The element stream does not carry it.
#ifndef WBR_RECORDS_STORED_VALUE_H
#define WBR_RECORDS_STORED_VALUE_H

#include <cstdint>

namespace wbr {

enum StoredKind : uint8_t {
    kStoredBlank = 0,
    kStoredNumber = 1,  // number, integer, a formula's numeric result
    kStoredText = 2,    // label, a formula's text result
    kStoredError = 3,   // a formula's error result ("ERR")
};

struct StoredValue {
    uint8_t kind;     // a StoredKind
    uint8_t formula;  // 1 for a formula's result
    uint32_t textLength;
    double number;     // kStoredNumber
    const char *text;  // kStoredText: in the record buffer, valid until the next record is read
};

}  // namespace wbr

#endif
