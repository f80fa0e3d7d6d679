/*
 * Turns the chosen sheets of an open workbook into CSV, JSON lines, HTML or Markdown in one
 * output. Sheets are read through readCounted, which counts cells and turns a reader failure or a
 * full grid into a message naming the sheet; the writers that merge rows later catch the same
 * limit again while writing. A refused write puts the output's message in the result with
 * readFailed false. The output is finished last and only after success. The limits are
 * process-wide and unlocked, so they must be set before the writers run.
 */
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

WriterLimits limits;

std::string gridLimitMessage(const hostkit::Workbook &workbook, std::size_t index) {
    return sheetLabel(workbook, index) + ": its display texts pass the writers' limit of " +
           sizeText(limits.gridBytes) + " held at once (raise it with --grid-limit or " +
           "WBR_GRID_LIMIT)";
}

// Reads one sheet into onElement, counting its cells; false with the
// result's message naming the sheet. A grid that passes its limit in
// onElement ends the read, as a failure of the workbook.
template <typename OnElement>
bool readCounted(hostkit::Workbook &workbook, std::size_t index, WriteResult &result,
                 const OnElement &onElement) {
    std::string message;
    // Needed because a read that the callback stops still counts as successful: without the flag,
    // a grid that filled up would pass for a sheet read to its end.
    bool gridFull = false;
    bool read = readSheet(
        workbook, index,
        [&](const SheetElement &element) {
            if (isCell(element)) ++result.cells;
            // Caught inside the callback, so that the exception does not unwind through the reader
            // that is calling it.
            try {
                return onElement(element);
            } catch (const GridLimitPassed &) {
                gridFull = true;
                return false;
            }
        },
        message, &result.error);
    if (read && !gridFull) return true;
    result.message =
        gridFull ? gridLimitMessage(workbook, index) : sheetLabel(workbook, index) + ": " + message;
    result.readFailed = true;
    return false;
}

}  // namespace

// The grid limit is kept twice, in limits for the messages and in gridmemory::limit. Both have to
// change together, or a message would quote another figure than the one stored there.
void setWriterLimits(const WriterLimits &chosen) {
    limits = chosen;
    gridmemory::limit.store(chosen.gridBytes, std::memory_order_relaxed);
}

const WriterLimits &writerLimits() { return limits; }

// Uses the largest unit that divides the size exactly, so nothing is rounded: 134217728 gives
// "128M", 1572864 gives "1536K" and 1000 stays "1000". Zero would divide by any unit and is kept
// out of them to give "0".
std::string sizeText(uint64_t bytes) {
    if (bytes != 0 && bytes % (uint64_t{1} << 30) == 0) return std::to_string(bytes >> 30) + "G";
    if (bytes != 0 && bytes % (uint64_t{1} << 20) == 0) return std::to_string(bytes >> 20) + "M";
    if (bytes != 0 && bytes % (uint64_t{1} << 10) == 0) return std::to_string(bytes >> 10) + "K";
    return std::to_string(bytes);
}

// A floor of 0 turns the limit off, whatever the rate. With the default limits a workbook of 1 MiB
// may give 64 MiB + 256 * 1 MiB = 320 MiB.
OutputBudget outputBudgetFor(uint64_t inputBytes) {
    if (limits.outputFloor == 0) return OutputBudget();
    // Comparing against a quotient keeps the product from wrapping, and the + 1 keeps the divisor
    // from being 0 when the rate is 0. Capping the scaled part at half the range leaves room for
    // the floor.
    uint64_t scaled = inputBytes > UINT64_MAX / (limits.outputPerInputByte + 1)
                          ? UINT64_MAX / 2
                          : inputBytes * limits.outputPerInputByte;
    uint64_t limit = limits.outputFloor + std::min(scaled, UINT64_MAX / 2);
    return OutputBudget(limit, sizeText(limits.outputFloor) + " plus " +
                                   std::to_string(limits.outputPerInputByte) +
                                   " per byte of the workbook; raise it with --output-limit or "
                                   "WBR_OUTPUT_LIMIT");
}

bool readCsvGrid(hostkit::Workbook &workbook, std::size_t index, CsvGrid &grid,
                 WriteResult &result) {
    // --values: each cell's stored value, chosen before the grid takes it,
    // where the workbook gives values (the linked core does).
    const bool values = grid.form().values && workbook.hasValues();
    std::string valueText;
    wbr::CellValue value;
    return readCounted(workbook, index, result, [&](const SheetElement &element) {
        // A cell whose value cannot be had goes to the grid as it was read, like an element that
        // is no cell.
        if (values && isCell(element) && workbook.cellValue(&value)) {
            valueText.clear();
            appendValueText1252(valueText, value);
            grid.set(element.cell.row, element.cell.column, valueText);
        } else {
            grid.add(element, workbook.payloadArena());
        }
        return true;
    });
}

// The grid limit can be passed here too, after a read that kept within it. That counts as a
// failure of the workbook, while a refused write leaves readFailed as it was.
bool writeCsvGrid(hostkit::Workbook &workbook, std::size_t index, const CsvGrid &grid,
                  Output &output, WriteResult &result) {
    try {
        return grid.write(
            [&](std::string_view piece) { return output.write(piece, result.message); });
    } catch (const GridLimitPassed &) {
        result.message = gridLimitMessage(workbook, index);
        result.readFailed = true;
        return false;
    }
}

std::string sheetLabel(const hostkit::Workbook &workbook, std::size_t index) {
    const std::string &name = workbook.sheets()[index].name;
    return name.empty() ? "sheet " + std::to_string(index + 1)
                        : "sheet \"" + utf8From1252(name) + "\"";
}

// A name and a number may mean one sheet: with "Data" second and no sheet called "2", the wishes
// "2" and "Data" give the single index 1. On failure indices keeps the sheets found before the
// wish that failed.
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

bool writeCsvSheet(hostkit::Workbook &workbook, std::size_t index, const CsvForm &form,
                   Output &output, WriteResult &result) {
    CsvGrid grid(form);
    return readCsvGrid(workbook, index, grid, result) &&
           writeCsvGrid(workbook, index, grid, output, result) && output.finish(result.message);
}

bool writeJsonLines(hostkit::Workbook &workbook, const std::vector<std::size_t> &indices, bool full,
                    Output &output, WriteResult &result) {
    const auto &sheets = workbook.sheets();
    // Kept apart from result.message because a failed flush merely stops the read, which then
    // looks complete; a text in here is what tells that the output failed.
    std::string writeError;
    // Lines go out in pieces of kPieceBytes or more, which the output writes
    // straight through rather than copying them into its buffer.
    constexpr std::size_t kPieceBytes = 1 << 16;
    std::string lines;
    auto flush = [&] {
        const bool written = output.write(lines, writeError);
        lines.clear();
        return written;
    };
    LeanJson lean;
    FullJson fullJson;
    wbr::CellValue value;
    // Replaces what readCounted left when a sheet's read failed and writing its last lines failed
    // as well: the output's failure is then the one reported.
    auto failWrite = [&] {
        result.message = writeError;
        result.readFailed = false;
        return false;
    };
    for (std::size_t i : indices) {
        auto number = static_cast<uint32_t>(i + 1);
        if (!full) LeanJson::appendSheet(lines, number, sheets[i].name);
        bool read = readCounted(workbook, i, result, [&](const SheetElement &element) {
            // typed points at the one shared value, which the next cell overwrites, so the line
            // must be made before the callback returns.
            const wbr::CellValue *typed =
                isCell(element) && workbook.cellValue(&value) ? &value : nullptr;
            if (full)
                fullJson.appendElement(lines, number, sheets[i].name, element, typed);
            else
                lean.appendElement(lines, number, sheets[i].name, element, typed);
            return lines.size() < kPieceBytes || flush();
        });
        if (!writeError.empty()) return failWrite();
        // The lines of a sheet that failed part way go out as they would
        // one by one.
        if (!lines.empty() && !flush()) return failWrite();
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
    // Kept for the message alone: with indices 2 and 5, beginning sheet 5 writes out sheet 2, so a
    // limit passed there is reported for sheet 2.
    std::size_t before = 0;  // the sheet read before this one
    for (std::size_t i : indices) {
        // Beginning a sheet writes the one before, whose rows may be merged
        // from a log of its cells.
        try {
            page.beginSheet(sheets[i].name);
        } catch (const GridLimitPassed &) {
            result.message = gridLimitMessage(workbook, before);
            result.readFailed = true;
            return false;
        }
        before = i;
        // The page stops at its first failed write: the sink refuses the rest.
        if (!readCounted(workbook, i, result, [&](const SheetElement &element) {
                page.add(element);
                return !page.failed();
            }))
            return false;
        // A read stopped by the page returns true, so the page itself has to be asked; the sink
        // has already put the reason in result.message.
        if (page.failed()) return false;
    }
    // Writes out the last sheet, which no beginSheet follows. The message names the last index, so
    // indices must not be empty.
    try {
        page.finish();
    } catch (const GridLimitPassed &) {
        result.message = gridLimitMessage(workbook, indices.back());
        result.readFailed = true;
        return false;
    }
    return !page.failed() && output.finish(result.message);
}

bool writeMarkdown(hostkit::Workbook &workbook, const std::vector<std::size_t> &indices,
                   bool regions, Output &output, WriteResult &result) {
    const auto &sheets = workbook.sheets();
    for (std::size_t i : indices) {
        MarkdownTable table(regions);
        if (!readCounted(workbook, i, result, [&](const SheetElement &element) {
                table.add(element);
                return true;
            }))
            return false;
        // A named string, since the view taken of it must stay valid throughout table.write. The
        // number is the sheet's place in the workbook, not among the chosen ones.
        std::string fallback = "Sheet " + std::to_string(i + 1);
        // Written in pieces as it is made: the sheet's text is never held
        // whole. Its rows may be merged from a log of its cells.
        try {
            if (!table.write(
                    sheets[i].name.empty() ? std::string_view(fallback)
                                           : std::string_view(sheets[i].name),
                    [&](std::string_view piece) { return output.write(piece, result.message); }))
                return false;
        } catch (const GridLimitPassed &) {
            result.message = gridLimitMessage(workbook, i);
            result.readFailed = true;
            return false;
        }
    }
    return output.finish(result.message);
}

}  // namespace wbrconv
