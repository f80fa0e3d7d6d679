/*
 * Turns a sheet's stream of elements into cells that a writer can walk row by row. The calls go
 * beginSheet, add for each element, then finishSheet; before that last call, at() and size() give
 * the cells as they arrived. add translates a cell's value and format, puts its text in a shared
 * log, notes in the fallback list what the target shows differently, and gives the cell a style
 * number. Layout, cells and texts last for one sheet, while styles, their numbers and the cell
 * count run on through the workbook.
 */
#include "conversion/spreadsheet_cells.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "conversion/cell_values.h"
#include "conversion/text_encoding.h"

namespace wbrconv {

// Views that textOf gave for the sheet before point into texts_, so a writer must be done with
// them by now.
void SpreadsheetCells::beginSheet(uint32_t sheetNumber, std::string sheetName) {
    sheetNumber_ = sheetNumber;
    sheetName_ = std::move(sheetName);
    layout_ = SpreadsheetLayout{};
    cells_.clear();
    order_.clear();
    ordered_ = false;
    texts_.clear();
}

// Logs the length in four bytes, then the UTF-8, and points the cell at the length. A text of 5
// ASCII bytes at offset 0 takes 9 bytes, so the next starts at 9: lengths may lie unaligned, hence
// the memcpy.
void SpreadsheetCells::keepText1252(SpreadsheetCell &cell, const char *text, std::size_t length) {
    std::string_view utf8(text, length);
    // Nearly every text is ASCII, which is its own UTF-8.
    unsigned char high = 0;
    // The OR of the bytes has its top bit set exactly when one of them has.
    for (std::size_t i = 0; i < length; ++i) high |= static_cast<unsigned char>(text[i]);
    if (high & 0x80) {
        converted_.clear();
        appendUtf8From1252(converted_, utf8);
        utf8 = converted_;
    }
    if (texts_.size() > UINT32_MAX - sizeof(uint32_t) - utf8.size()) throw std::bad_alloc();
    // Taken before extend, which moves the end of the log.
    cell.text = static_cast<uint32_t>(texts_.size());
    const auto written = static_cast<uint32_t>(utf8.size());
    char *at = texts_.extend(sizeof written + utf8.size());
    std::memcpy(at, &written, sizeof written);
    std::memcpy(at + sizeof written, utf8.data(), utf8.size());
}

std::string_view SpreadsheetCells::textOf(const SpreadsheetCell &cell) const {
    if (cell.text == SpreadsheetCell::kNoText) return {};
    uint32_t length;
    std::memcpy(&length, texts_.data() + cell.text, sizeof length);
    return std::string_view(texts_.data() + cell.text + sizeof length, length);
}

// Tries the look bytes of the column's last cell, then its key, then the map of the workbook's
// styles. A number is an index into styles_, so styles may be appended but not moved.
uint32_t SpreadsheetCells::styleOf(const CellPayload &cell, const TargetFormat *format) {
    // Cells arrive column after column or row after row: either way the
    // last style of the cell's column is most often its own.
    LastStyle &last = lastStyles_[cell.column < kLastStyles ? cell.column : 0];
    // Other columns can share slot 0, since a match rests on look and format, not on the column.
    if (last.style != kNoStyle && last.key.format == format && last.bytes.sameAs(cell))
        return last.style;
    StyleKey key{cellLookKey(cell), format};
    if (last.style == kNoStyle || !(key == last.key)) {
        auto [found, added] = styleIds_.emplace(key, static_cast<uint32_t>(styles_.size()));
        if (added) {
            SpreadsheetStyle style{cell, format};
            // Cells with different texts share the style, so it keeps none.
            style.look.displayText = nullptr;
            styles_.push_back(style);
        }
        last.key = key;
        last.style = found->second;
    }
    // Also done when the key alone matched, so that the next cell with these bytes passes the
    // first test.
    last.bytes.keep(cell);
    return last.style;
}

void SpreadsheetCells::add(const SheetElement &element, const wbr::CellValue *value) {
    switch (static_cast<SheetElementKind>(element.kind)) {
        case SheetElementKind::SheetInfo:
            layout_.defaultColumnWidth = element.info.defaultColumnWidth;
            layout_.defaultRowHeight = element.info.defaultRowHeight;
            return;
        case SheetElementKind::ColumnWidthRun: layout_.columnRuns.push_back(element.range); return;
        case SheetElementKind::RowHeight: layout_.rows.push_back(element.range); return;
        case SheetElementKind::HeaderText:
            if (element.page.text) layout_.header = utf8From1252(element.page.text);
            return;
        case SheetElementKind::FooterText:
            if (element.page.text) layout_.footer = utf8From1252(element.page.text);
            return;
        case SheetElementKind::Cell: break;
        default: return;
    }
    // A place given twice counts twice here, though finishSheet keeps one cell of it.
    ++cellCount_;
    const CellPayload &payload = element.cell;
    const char *shown = payload.displayText;
    SpreadsheetCell cell{payload.row,
                         static_cast<uint16_t>(payload.column),
                         CellWrite::Blank,
                         0,
                         0,
                         SpreadsheetCell::kNoText,
                         0};
    const TargetFormat *format;
    if (!value) {
        // A plugin gives the texts alone.
        cell.write = shown ? CellWrite::Text : CellWrite::Blank;
        if (shown) keepText1252(cell, shown, std::strlen(shown));
        format = translator_.intern({FormatSection{}});
        cell.style = styleOf(payload, format);
        cells_.push_back(cell);
        return;
    }
    CellTranslation t;
    translator_.translate(*value, shown, t);
    format = t.format;
    cell.write = t.write;
    const bool xlsx = target_ == SpreadsheetTarget::Xlsx;
    auto record = [&](FallbackKind kind, std::string_view written, const char *reason) {
        std::string shownUtf8 = shown ? utf8From1252(shown) : std::string();
        fallbacks_.cell(kind, sheetNumber_, sheetName_, payload.row, payload.column, shownUtf8,
                        written, reason);
    };
    // A text value keeps its own text, even where the shown one differs. Another value written as
    // text has just what was shown, and becomes blank without it.
    if (t.write == CellWrite::Text) {
        if (value->type == wbr::ValueType::Text) {
            keepText1252(cell, value->text, value->textLength);
            if (!shown && !xlsx) cell.flags |= SpreadsheetCell::kHiddenText;
        } else if (shown) {
            keepText1252(cell, shown, std::strlen(shown));
        } else {
            cell.write = CellWrite::Blank;
        }
    } else if (t.write == CellWrite::Number) {
        cell.number = t.number;
        if (xlsx) {
            if (t.xlsxMove == SerialMove::AsText) {
                // With no shown text to write instead, the cell stays a number with t.number.
                if (shown) {
                    cell.write = CellWrite::Text;
                    keepText1252(cell, shown, std::strlen(shown));
                    record(FallbackKind::DateAsText, utf8From1252(shown), nullptr);
                }
                // Drops the Format entry that would otherwise be recorded below for the same cell.
                t.fallback = false;
            } else if (t.xlsxMove == SerialMove::DayEarlier) {
                cell.number = t.xlsxSerial;
                std::string written;
                appendShortestDouble(written, t.xlsxSerial);
                record(FallbackKind::DateMoved, "serial " + written, nullptr);
            }
        } else if (shown) {
            // ODS keeps the shown text beside the number; an XLSX number goes without.
            keepText1252(cell, shown, std::strlen(shown));
        }
    }
    // A reason the translation already gave is not replaced.
    if (!xlsx && !t.fallback) {
        // ODS readers show a hidden text's value, and read a number style
        // without integer digits each their own way.
        if (cell.flags & SpreadsheetCell::kHiddenText) {
            t.fallback = true;
            t.reason = "a hidden text, which ODS readers show";
        } else if (t.write == CellWrite::Number && shown &&
                   (shown[0] == '.' || (shown[0] == '-' && shown[1] == '.'))) {
            // Reached for ".5" and "-.5", but not for "0.5".
            t.fallback = true;
            t.reason = "a number without integer digits, which ODS readers show otherwise";
        } else if (t.write == CellWrite::Number && format->code == ";;;") {
            t.fallback = true;
            t.reason = "a hidden number, which ODS readers show";
        }
    }
    if (t.fallback) record(FallbackKind::Format, format->code, t.reason);
    cell.style = styleOf(payload, format);
    cells_.push_back(cell);
}

namespace {

// Two cells of one place are before each other neither way, so stable sorts keep them in arrival
// order.
bool placedBefore(const SpreadsheetCell &a, const SpreadsheetCell &b) {
    return a.row != b.row ? a.row < b.row : a.column < b.column;
}

bool samePlace(const SpreadsheetCell &a, const SpreadsheetCell &b) {
    return a.row == b.row && a.column == b.column;
}

}  // namespace

// Cells that came column after column, each column from its first row down
// (as the spreadsheet writes them): a counting sort by row, stable, puts them
// in row order. False where the columns of a row then come out of order.
bool SpreadsheetCells::orderByRows() {
    // finishSheet calls this for unsorted cells, so there are at least two, and first and last
    // become real rows.
    const std::size_t count = cells_.size();
    uint32_t first = UINT32_MAX, last = 0;
    for (const SpreadsheetCell &cell : cells_) {
        first = std::min(first, cell.row);
        last = std::max(last, cell.row);
    }
    // A few cells far apart are left to the comparison sort.
    const uint64_t span = uint64_t{last} - first + 1;
    // The table has an entry for each row of the span, so this ties its size to the cell count: 10
    // cells may span at most 65546 rows.
    if (span > count + 65536) return false;
    rowStarts_.assign(static_cast<std::size_t>(span) + 1, 0);
    // Counting one entry to the right makes the running sum give each row's start. Rows 5, 7, 5
    // have span 3: counts 0, 2, 0, 1 sum to 0, 2, 2, 3, so row 5 starts at 0, row 7 at 2, and the
    // order becomes 0, 2, 1.
    for (const SpreadsheetCell &cell : cells_) ++rowStarts_[cell.row - first + 1];
    for (std::size_t r = 1; r <= span; ++r) rowStarts_[r] += rowStarts_[r - 1];
    order_.clear();
    uint32_t *order = order_.extend(count);
    for (std::size_t i = 0; i < count; ++i)
        order[rowStarts_[cells_[i].row - first]++] = static_cast<uint32_t>(i);
    // The rows ascend by now, so a failure here means columns out of order within a row.
    for (std::size_t k = 1; k < count; ++k)
        if (placedBefore(cells_[order[k]], cells_[order[k - 1]])) return false;
    return true;
}

// Any order: a stable sort of the indices by place.
void SpreadsheetCells::orderByPlaces() {
    const std::size_t count = cells_.size();
    // orderByRows may have filled this before giving up.
    order_.clear();
    uint32_t *order = order_.extend(count);
    for (std::size_t i = 0; i < count; ++i) order[i] = static_cast<uint32_t>(i);
    std::stable_sort(order, order + count,
                     [&](uint32_t a, uint32_t b) { return placedBefore(cells_[a], cells_[b]); });
}

// Sorted cells are thinned in place and order_ stays unused; otherwise cells_ stays as it came,
// and indices to it are sorted and thinned.
void SpreadsheetCells::finishSheet() {
    std::stable_sort(
        layout_.rows.begin(), layout_.rows.end(),
        [](const RangePayload &a, const RangePayload &b) { return a.rangeFirst < b.rangeFirst; });
    const std::size_t count = cells_.size();
    // order_ holds 32-bit indices.
    if (count > UINT32_MAX) throw std::bad_alloc();
    // A place given twice shows its last cell.
    ordered_ = !std::is_sorted(cells_.begin(), cells_.end(), placedBefore);
    if (!ordered_) {
        // Cells that came row after row are in order already.
        std::size_t kept = 0;
        // kept never passes i, so no cell is overwritten before it is read. Places (1,1), (1,1),
        // (1,2) leave the second and third cells.
        for (std::size_t i = 0; i < count; ++i) {
            if (kept && samePlace(cells_[kept - 1], cells_[i]))
                cells_[kept - 1] = cells_[i];
            else
                cells_[kept++] = cells_[i];
        }
        cells_.cut(kept);
        return;
    }
    if (!orderByRows()) orderByPlaces();
    std::size_t kept = 0;
    // Equal places stand in arrival order, so the later index replaces the earlier; the dropped
    // cell stays in cells_ with no index to it.
    for (std::size_t k = 0; k < count; ++k) {
        if (kept && samePlace(cells_[order_[kept - 1]], cells_[order_[k]]))
            order_[kept - 1] = order_[k];
        else
            order_[kept++] = order_[k];
    }
    order_.cut(kept);
}

}  // namespace wbrconv
