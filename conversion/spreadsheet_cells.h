// One sheet's cells gathered for a spreadsheet writer: the elements arrive
// column after column (as the spreadsheet writes its files), each cell's
// value and number format translated as it comes, its look and format kept
// once as a style of the workbook, and the cells put in row order for the
// writers, which write a row at a time.
#ifndef WBR_CONVERSION_SPREADSHEET_CELLS_H
#define WBR_CONVERSION_SPREADSHEET_CELLS_H

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "cells/cell_value.h"
#include "conversion/cell_style.h"
#include "conversion/fallbacks.h"
#include "conversion/growing_array.h"
#include "conversion/number_format_translation.h"
#include "wbr_element.h"

namespace wbrconv {

enum class SpreadsheetTarget : uint8_t { Xlsx, Ods };

// A look (the element's style fields) with a number format.
struct SpreadsheetStyle {
    CellPayload look;  // displayText null
    const TargetFormat *format;
};

struct SpreadsheetCell {
    uint32_t row;     // 1-based
    uint16_t column;  // 1-based
    CellWrite write;
    uint8_t flags;  // kHiddenText
    uint32_t style;
    uint32_t text;  // the cell's text in the sheet's text log (textOf), or kNoText
    double number;  // Number: XLSX the 1900 date system's serial, ODS the workbook's
    static constexpr uint8_t kHiddenText = 1;  // ODS: a text the cell holds but does not show
    static constexpr uint32_t kNoText = 0xFFFFFFFF;
};

struct SpreadsheetLayout {
    uint32_t defaultColumnWidth = 964;  // twentieths of a point
    uint32_t defaultRowHeight = 244;
    std::vector<RangePayload> columnRuns;  // width 0: hidden
    std::vector<RangePayload> rows;        // in row order; height 0: hidden
    std::string header, footer;            // UTF-8; empty for none
};

class SpreadsheetCells {
public:
    SpreadsheetCells(SpreadsheetTarget target, FallbackList &fallbacks)
        : target_(target), fallbacks_(fallbacks) {}

    // sheetName: UTF-8, as the fallback list names the sheet.
    void beginSheet(uint32_t sheetNumber, std::string sheetName);
    // One element; value: the cell's from the reader core, or null.
    void add(const SheetElement &element, const wbr::CellValue *value);
    // Puts the cells in row order (the last of a place's cells kept).
    void finishSheet();

    const SpreadsheetLayout &layout() const { return layout_; }
    // The sheet's cells in row order, after finishSheet: at(0) to at(size() - 1).
    std::size_t size() const { return ordered_ ? order_.size() : cells_.size(); }
    const SpreadsheetCell &at(std::size_t i) const {
        return ordered_ ? cells_[order_[i]] : cells_[i];
    }
    std::string_view textOf(const SpreadsheetCell &cell) const;
    // Every style so far, by the cells' style numbers (for the whole workbook).
    const std::vector<SpreadsheetStyle> &styles() const { return styles_; }
    uint64_t cellCount() const { return cellCount_; }

private:
    struct StyleKey {
        CellLookKey look;
        const TargetFormat *format;
        bool operator==(const StyleKey &other) const {
            return format == other.format && look == other.look;
        }
    };
    struct StyleKeyHash {
        std::size_t operator()(const StyleKey &key) const {
            return CellLookKeyHash()(key.look) ^ std::hash<const void *>()(key.format);
        }
    };
    uint32_t styleOf(const CellPayload &cell, const TargetFormat *format);
    void keepText1252(SpreadsheetCell &cell, const char *text, std::size_t length);
    bool orderByRows();
    void orderByPlaces();

    SpreadsheetTarget target_;
    FallbackList &fallbacks_;
    FormatTranslator translator_;
    uint32_t sheetNumber_ = 0;
    std::string sheetName_;
    SpreadsheetLayout layout_;
    GrowingArray<SpreadsheetCell> cells_;  // as they came
    // Where the cells did not come row after row: their indices in row order.
    GrowingArray<uint32_t> order_;
    bool ordered_ = false;
    std::vector<uint32_t> rowStarts_;  // the counting sort's, kept for the next sheet
    GrowingArray<char> texts_;         // each text: 4 bytes of length, then the bytes
    std::string converted_;            // a text with bytes from 0x80, as UTF-8
    std::vector<SpreadsheetStyle> styles_;
    std::unordered_map<StyleKey, uint32_t, StyleKeyHash> styleIds_;
    static constexpr uint32_t kNoStyle = 0xFFFFFFFF;
    static constexpr std::size_t kLastStyles = 257;  // by column, 1 to 256; 0 for others
    struct LastStyle {
        StyleKey key{};
        CellLookBytes bytes;  // of the cell whose style this is
        uint32_t style = kNoStyle;
    };
    std::vector<LastStyle> lastStyles_ = std::vector<LastStyle>(kLastStyles);
    uint64_t cellCount_ = 0;
};

}  // namespace wbrconv

#endif
