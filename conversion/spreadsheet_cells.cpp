#include "conversion/spreadsheet_cells.h"

#include <algorithm>
#include <cstring>

#include "conversion/cell_values.h"
#include "conversion/text_encoding.h"

namespace wbrconv {

void SpreadsheetCells::beginSheet(uint32_t sheetNumber, std::string sheetName) {
    sheetNumber_ = sheetNumber;
    sheetName_ = std::move(sheetName);
    layout_ = SpreadsheetLayout{};
    cells_.clear();
    texts_.clear();
}

void SpreadsheetCells::keepText1252(SpreadsheetCell &cell, const char *text, std::size_t length) {
    // Converted straight into the log, its length filled in after.
    const auto at = static_cast<uint32_t>(texts_.size());
    texts_.append(sizeof(uint32_t), '\0');
    appendUtf8From1252(texts_, std::string_view(text, length));
    const auto written = static_cast<uint32_t>(texts_.size() - at - sizeof(uint32_t));
    std::memcpy(texts_.data() + at, &written, sizeof written);
    cell.text = at;
}

std::string_view SpreadsheetCells::textOf(const SpreadsheetCell &cell) const {
    if (cell.text == SpreadsheetCell::kNoText) return {};
    uint32_t length;
    std::memcpy(&length, texts_.data() + cell.text, sizeof length);
    return std::string_view(texts_.data() + cell.text + sizeof length, length);
}

uint32_t SpreadsheetCells::styleOf(const CellPayload &cell, const TargetFormat *format) {
    StyleKey key{cellLookKey(cell), format};
    // Cells arrive column after column or row after row: either way the
    // last style of the cell's column is most often its own.
    LastStyle &last = lastStyles_[cell.column < kLastStyles ? cell.column : 0];
    if (last.style != kNoStyle && key == last.key) return last.style;
    auto [found, added] = styleIds_.emplace(key, static_cast<uint32_t>(styles_.size()));
    if (added) {
        SpreadsheetStyle style{cell, format};
        style.look.displayText = nullptr;
        styles_.push_back(style);
    }
    last.key = key;
    last.style = found->second;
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
                if (shown) {
                    cell.write = CellWrite::Text;
                    keepText1252(cell, shown, std::strlen(shown));
                    record(FallbackKind::DateAsText, utf8From1252(shown), nullptr);
                }
                t.fallback = false;
            } else if (t.xlsxMove == SerialMove::DayEarlier) {
                cell.number = t.xlsxSerial;
                std::string written;
                appendShortestDouble(written, t.xlsxSerial);
                record(FallbackKind::DateMoved, "serial " + written, nullptr);
            }
        } else if (shown) {
            keepText1252(cell, shown, std::strlen(shown));
        }
    }
    if (!xlsx && !t.fallback) {
        // ODS readers show a hidden text's value, and read a number style
        // without integer digits each their own way.
        if (cell.flags & SpreadsheetCell::kHiddenText) {
            t.fallback = true;
            t.reason = "a hidden text, which ODS readers show";
        } else if (t.write == CellWrite::Number && shown &&
                   (shown[0] == '.' || (shown[0] == '-' && shown[1] == '.'))) {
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

void SpreadsheetCells::finishSheet() {
    auto before = [](const SpreadsheetCell &a, const SpreadsheetCell &b) {
        return a.row != b.row ? a.row < b.row : a.column < b.column;
    };
    // Cells that came row after row are in order already.
    if (!std::is_sorted(cells_.begin(), cells_.end(), before))
        std::stable_sort(cells_.begin(), cells_.end(), before);
    // A place given twice shows its last cell.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < cells_.size(); ++i) {
        if (kept && cells_[kept - 1].row == cells_[i].row &&
            cells_[kept - 1].column == cells_[i].column)
            cells_[kept - 1] = cells_[i];
        else
            cells_[kept++] = cells_[i];
    }
    cells_.resize(kept);
    std::stable_sort(
        layout_.rows.begin(), layout_.rows.end(),
        [](const RangePayload &a, const RangePayload &b) { return a.rangeFirst < b.rangeFirst; });
}

}  // namespace wbrconv
