// The library face of the reader core: the value the cell at hand holds,
// its type and its number format, beside the text the element shows. The
// project's own hosts (the conversion library, the C API, Python, wbr) link
// the core and call readCellValue after each cell element; the plugin's
// table and element stream do not carry it, and the module does not export it.
#ifndef WBR_CELLS_CELL_VALUE_H
#define WBR_CELLS_CELL_VALUE_H

#include <cstdint>

#include "format/format_meaning.h"
#include "wbr_reader.h"

namespace wbr {

enum class ValueType : uint8_t {
    Blank,
    Number,
    Date,
    Time,
    DateTime,
    Text,
    Error,  // a formula's error result, shown as "ERR"
};

struct CellValue {
    ValueType type;
    uint8_t formula;      // 1 for a formula's result
    FormatFamily family;  // of the cell's number format
    uint8_t formatCode;   // the format code as the attribute gave it
    uint8_t decimals;     // of the fixed, scientific, currency, percent and comma forms; else 0
    uint8_t isoLength;
    // Number, Date, Time, DateTime: the stored double (for the last three
    // the date serial).
    double number;
    // Text: the stored text, Windows-1252, textLength bytes (no NUL), valid
    // until the next readSheetElement of the sheet.
    const char *text;
    uint32_t textLength;
    // Custom: the format's text (Windows-1252, NUL-terminated), or null; null
    // for every other family. Valid while the sheet is open.
    const char *customFormat;
    // Date, Time, DateTime: ISO 8601, "2014-02-19", "13:45:00" or
    // "2014-02-19T13:45:00", isoLength bytes and a NUL.
    char iso[24];
};

// The value of the cell that the sheet's last readSheetElement returned.
// Call it only after an element of kind Cell, before the next call.
void readCellValue(const SheetContext *sheet, CellValue *out);

using CellValueReader = void (*)(const SheetContext *sheet, CellValue *out);

// The ISO 8601 text of a serial as a date, a time of day or both, and its
// length. The day is the serial's whole part taken toward zero, as the date
// forms take it; the time of day is its fraction's magnitude rounded to the
// second, a fraction that rounds to a whole day being midnight of the next
// day away from zero (or 00:00:00 for a time alone). The serial must be one
// that showsCalendar accepts.
uint8_t isoFromSerial(Calendar calendar, double serial, char *out);

}  // namespace wbr

#endif
