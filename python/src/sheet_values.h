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
    // Where a value's text lies in text(): Windows-1252, or the ISO form of a
    // date or time.
    struct TextPlace {
        uint32_t offset;
        uint32_t length;
    };
    // 16 bytes: a number, or where its text lies.
    struct Entry {
        uint32_t row;
        wbr::ValueType type;  // Blank for a place cleared
        union {
            double number;   // a number's
            TextPlace text;  // any other value's
        };
        double numberOr0() const { return type == wbr::ValueType::Number ? number : 0; }
    };

    void add(const SheetElement &element, const wbr::CellValue &value);
    // Each column's entries in row order, one a row, without cleared places;
    // by 0-based column, empty for a column without values.
    const std::vector<std::vector<Entry>> &settle();
    // The first and the last row with a value, once settled.
    RowSpan span() const { return span_; }
    std::string_view text(const Entry &entry) const {
        if (entry.type == wbr::ValueType::Number) return std::string_view();
        return std::string_view(texts_).substr(entry.text.offset, entry.text.length);
    }

private:
    std::vector<std::vector<Entry>> columns_ = std::vector<std::vector<Entry>>(256);
    std::vector<bool> unordered_ = std::vector<bool>(256);
    std::string texts_;
    RowSpan span_;
};

}  // namespace wbrpy

#endif
