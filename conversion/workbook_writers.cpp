#include "conversion/workbook_writers.h"

#include <algorithm>

#include "conversion/cell_values.h"
#include "conversion/csv_grid.h"
#include "conversion/html_page.h"
#include "conversion/json_lines.h"
#include "conversion/markdown_table.h"
#include "conversion/text_encoding.h"
#include "conversion/workbook_access.h"

namespace wbrconv {

namespace {

bool isCell(const SheetElement &element) {
    return element.kind == static_cast<uint32_t>(SheetElementKind::Cell);
}

// Reads one sheet into onElement, counting its cells; false with the
// result's message naming the sheet.
template <typename OnElement>
bool readCounted(hostkit::Workbook &workbook, std::size_t index, WriteResult &result,
                 const OnElement &onElement) {
    std::string message;
    bool read = readSheet(
        workbook, index,
        [&](const SheetElement &element) {
            if (isCell(element)) ++result.cells;
            return onElement(element);
        },
        message);
    if (read) return true;
    result.message = sheetLabel(workbook, index) + ": " + message;
    result.readFailed = true;
    return false;
}

}  // namespace

std::string sheetLabel(const hostkit::Workbook &workbook, std::size_t index) {
    const std::string &name = workbook.sheets()[index].name;
    return name.empty() ? "sheet " + std::to_string(index + 1)
                        : "sheet \"" + utf8From1252(name) + "\"";
}

bool chooseSheets(const hostkit::Workbook &workbook, const std::vector<std::string> &wanted,
                  std::vector<std::size_t> &indices, std::string &message) {
    indices.clear();
    if (workbook.sheets().empty()) {
        message = "the workbook has no sheets";
        return false;
    }
    if (wanted.empty()) {
        for (std::size_t i = 0; i < workbook.sheets().size(); ++i) indices.push_back(i);
        return true;
    }
    for (const std::string &name : wanted) {
        long index = findSheet(workbook, name, message);
        if (index < 0) return false;
        auto chosen = static_cast<std::size_t>(index);
        if (std::find(indices.begin(), indices.end(), chosen) == indices.end())
            indices.push_back(chosen);
    }
    return true;
}

void addCsvElement(CsvGrid &grid, hostkit::Workbook &workbook, const SheetElement &element,
                   bool values, std::string &scratch) {
    wbr::CellValue value;
    if (!values || !isCell(element) || !workbook.cellValue(&value)) {
        grid.add(element, workbook.payloadArena());
        return;
    }
    // The value chosen in place of the text, before the grid takes it.
    scratch.clear();
    appendValueText1252(scratch, value);
    grid.set(element.cell.row, element.cell.column, scratch);
}

bool writeCsvSheet(hostkit::Workbook &workbook, std::size_t index, Output &output,
                   WriteResult &result, bool values) {
    CsvGrid grid;
    std::string scratch;
    if (!readCounted(workbook, index, result, [&](const SheetElement &element) {
            addCsvElement(grid, workbook, element, values, scratch);
            return true;
        }))
        return false;
    return grid.write([&](std::string_view piece) {
        return output.write(piece, result.message);
    }) && output.finish(result.message);
}

bool writeJsonLines(hostkit::Workbook &workbook, const std::vector<std::size_t> &indices, bool full,
                    Output &output, WriteResult &result) {
    const auto &sheets = workbook.sheets();
    std::string writeError;
    std::string line;
    LeanJson lean;
    wbr::CellValue value;
    auto failWrite = [&] {
        result.message = writeError;
        result.readFailed = false;
        return false;
    };
    for (std::size_t i : indices) {
        auto number = static_cast<uint32_t>(i + 1);
        if (!full) {
            line.clear();
            LeanJson::appendSheet(line, number, sheets[i].name);
            if (!output.write(line, writeError)) return failWrite();
        }
        bool read = readCounted(workbook, i, result, [&](const SheetElement &element) {
            line.clear();
            const wbr::CellValue *typed =
                isCell(element) && workbook.cellValue(&value) ? &value : nullptr;
            if (full) {
                appendElementJson(line, number, sheets[i].name, element, typed);
                line.push_back('\n');
            } else {
                lean.appendElement(line, number, sheets[i].name, element, typed);
            }
            return output.write(line, writeError);
        });
        if (!writeError.empty()) return failWrite();
        if (!read) return false;
    }
    return output.finish(result.message);
}

bool writeHtmlPage(hostkit::Workbook &workbook, const std::vector<std::size_t> &indices,
                   const std::string &title, Output &output, WriteResult &result) {
    const auto &sheets = workbook.sheets();
    std::vector<std::string> names;
    for (std::size_t i : indices) names.push_back(sheets[i].name);
    // Written as it is made: only the sheet being read is held.
    HtmlPage page(title, names,
                  [&](std::string_view piece) { return output.write(piece, result.message); });
    for (std::size_t i : indices) {
        page.beginSheet(sheets[i].name);
        if (!readCounted(workbook, i, result, [&](const SheetElement &element) {
                page.add(element);
                return true;
            }))
            return false;
        if (page.failed()) return false;
    }
    page.finish();
    return !page.failed() && output.finish(result.message);
}

bool writeMarkdown(hostkit::Workbook &workbook, const std::vector<std::size_t> &indices,
                   Output &output, WriteResult &result) {
    const auto &sheets = workbook.sheets();
    std::string text;
    for (std::size_t i : indices) {
        MarkdownTable table;
        if (!readCounted(workbook, i, result, [&](const SheetElement &element) {
                table.add(element);
                return true;
            }))
            return false;
        text.clear();
        std::string fallback = "Sheet " + std::to_string(i + 1);
        table.write(text, sheets[i].name.empty() ? std::string_view(fallback)
                                                 : std::string_view(sheets[i].name));
        if (!output.write(text, result.message)) return false;
    }
    return output.finish(result.message);
}

}  // namespace wbrconv
