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
#include "column_order.h"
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

// The same values column by column, for a typed DataFrame (column_order.h).
class ColumnValues {
public:
    struct Entry {
        uint32_t row;
        wbr::ValueType type;  // Blank for a place cleared
        double number;
        uint32_t textOffset;  // in text(): Windows-1252, or the ISO form of a date or time
        uint32_t textLength;
    };

    void add(const SheetElement &element, const wbr::CellValue &value);
    // Each column's entries in row order, one a row, without cleared places;
    // by 0-based column, empty for a column without values.
    const std::vector<std::vector<Entry>> &settle();
    // The first and the last row with a value, once settled.
    RowSpan span() const { return span_; }
    std::string_view text(const Entry &entry) const {
        return std::string_view(texts_).substr(entry.textOffset, entry.textLength);
    }

private:
    std::vector<std::vector<Entry>> columns_ = std::vector<std::vector<Entry>>(256);
    std::vector<bool> unordered_ = std::vector<bool>(256);
    std::string texts_;
    RowSpan span_;
};

}  // namespace wbrpy

#endif
