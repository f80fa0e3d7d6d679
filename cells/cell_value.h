// The library face of the reader core: the value the cell at hand holds,
// its type and its number format, beside the text the element shows. The
// project's own hosts (the conversion library, the C API, Python, wbr) link
// the core and call readCellValue after each cell element; it reads the
// value again from the cell's record, still in the record buffer. The
// plugin's table and element stream do not carry it, and the module does not
// export it.
#ifndef WBR_CELLS_CELL_VALUE_H
#define WBR_CELLS_CELL_VALUE_H

#include <cstdint>
#include <cstring>

#include "format/format_meaning.h"
#include "records/cell_state.h"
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

// formatMeaning of the cell state's format: from the table for the codes
// below the long date, else from the memo when the format state is the one
// it was worked out from. Inline: readCellValue asks for every cell, and the
// tests hold it against formatMeaning.
inline FormatMeaning keptFormatMeaning(const CellState &cell) {
    if (cell.formatCode < kLongDate) return kCodeMeanings.of[cell.formatCode];
    MeaningMemo &memo = cell.meaningMemo;
    uint64_t styleHead;
    static_assert(sizeof cell.styleName >= sizeof styleHead);
    std::memcpy(&styleHead, cell.styleName, sizeof styleHead);
    if (memo.filled && memo.formatCode == cell.formatCode &&
        memo.customFormat == cell.customFormat && memo.styleHead == styleHead)
        return memo.meaning;
    memo.meaning = formatMeaning(cell.formatCode, cell.customFormat, cell.styleName);
    memo.customFormat = cell.customFormat;
    memo.styleHead = styleHead;
    memo.formatCode = cell.formatCode;
    memo.filled = 1;
    return memo.meaning;
}

using CellValueReader = void (*)(const SheetContext *sheet, CellValue *out);

// The ISO 8601 text of a serial as a date, a time of day or both, and its
// length. A date is the day the date forms show (the serial's whole part
// toward zero: `shown`, from showsCalendar); a time the time of day the time
// forms show, rounded to the second (one that rounds up to a whole day is
// 00:00:00); a datetime the instant the serial stands for, rounded to the
// second (23:59:59.6 is the next day's midnight). The serial must be one
// that showsCalendar accepts.
uint8_t isoFromSerial(Calendar calendar, double serial, const CalendarDate &shown, char *out);

}  // namespace wbr

#endif
