// The stored values of one sheet by row and column, kept by the rules of the
// text grid (sheet_rows.h): a later cell at a place replaces an earlier one,
// a cell without a value (a blank, an error result) clears its place.
// to_rows(values=True) and the typed to_pandas() are made from it.
#ifndef WBR_PYTHON_SHEET_VALUES_H
#define WBR_PYTHON_SHEET_VALUES_H

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "cells/cell_value.h"
#include "wbr_element.h"

namespace wbrpy {

struct StoredValue {
    uint32_t column;  // 1-based
    wbr::ValueType type;
    double number;     // number, date, time, datetime
    std::string text;  // text: UTF-8; date, time, datetime: ISO 8601
};

class SheetValues {
public:
    // Takes the cell's value; other kinds are ignored.
    void add(const SheetElement &element, const wbr::CellValue &value);

    const std::map<uint32_t, std::vector<StoredValue>> &rows() const { return rows_; }
    uint32_t width() const;

private:
    std::map<uint32_t, std::vector<StoredValue>> rows_;
};

}  // namespace wbrpy

#endif
