// The stored values of cells as the writers give them: the names of the
// types and number-format kinds, and numbers in the shortest text that reads
// back to the same double.
#ifndef WBR_CONVERSION_CELL_VALUES_H
#define WBR_CONVERSION_CELL_VALUES_H

#include <string>

#include "cells/cell_value.h"

namespace wbrconv {

// "number", "date", "time", "datetime", "text", "blank", "error".
const char *valueTypeName(wbr::ValueType type);
// "general", "fixed", "scientific", "currency", "percent", "comma", "bar",
// "hidden", "date", "time", "custom".
const char *formatKindName(wbr::FormatFamily family);

// True for the types whose value is the stored double: number, date, time
// and datetime.
inline bool holdsNumber(wbr::ValueType type) {
    return type == wbr::ValueType::Number || type == wbr::ValueType::Date ||
           type == wbr::ValueType::Time || type == wbr::ValueType::DateTime;
}
inline bool isCalendar(wbr::ValueType type) {
    return holdsNumber(type) && type != wbr::ValueType::Number;
}

// The shortest text that reads back to the same finite double: -352334.47,
// 0.1, 5e-324, 1e+300 (std::to_chars's digits); whole numbers below 2^53 as
// their digits (1000000, not 1e+06); negative zero as "-0.0", so that
// readers that take "-0" for the integer 0 keep its sign.
void appendShortestDouble(std::string &out, double value);
// The same written at out, which has room for kShortestDoubleBytes; returns
// the end.
constexpr std::size_t kShortestDoubleBytes = 32;
char *writeShortestDouble(char *out, double value);

// The value of a cell as `wbr csv --values` writes it: numbers as
// appendShortestDouble ("inf", "-inf" or "nan" when not finite), dates and
// times in ISO 8601, texts as they are, in the workbook's Windows-1252 (all
// else is ASCII); nothing for blanks and errors.
void appendValueText1252(std::string &out, const wbr::CellValue &value);

}  // namespace wbrconv

#endif
