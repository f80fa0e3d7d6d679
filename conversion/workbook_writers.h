// The writers of wbr over an open workbook: the chosen sheets, read one at a
// time, into one output, with the cells they held counted. The commands and
// the batch converter share them.
#ifndef WBR_CONVERSION_WORKBOOK_WRITERS_H
#define WBR_CONVERSION_WORKBOOK_WRITERS_H

#include <cstdint>
#include <string>
#include <vector>

#include "conversion/atomic_output.h"
#include "conversion/csv_form.h"
#include "conversion/csv_grid.h"
#include "hostkit/workbook.h"

namespace wbrconv {

// The sheets that the --sheet options name, in their order, each once (see
// findSheet); every sheet when none is given. False with a message when one
// names no sheet or the workbook has none.
bool chooseSheets(const hostkit::Workbook &workbook, const std::vector<std::string> &wanted,
                  std::vector<std::size_t> &indices, std::string &message);

// "sheet \"NAME\"" (UTF-8), or "sheet N" for a sheet without a name.
std::string sheetLabel(const hostkit::Workbook &workbook, std::size_t index);

// The limits that every writer keeps, the same for each workbook of a
// process, so that a small hostile workbook can neither fill a disk nor take
// all the memory there is.
struct WriterLimits {
    // The outputs of one workbook together: outputFloor bytes plus
    // outputPerInputByte for each byte of the workbook; floor 0: no limit.
    uint64_t outputFloor = uint64_t{64} << 20;
    uint64_t outputPerInputByte = 256;
    // What the writers' grids may hold at once (text_grid.h); 0: no limit.
    std::size_t gridBytes = kDefaultGridBytes;
    static constexpr std::size_t kDefaultGridBytes = std::size_t{128} << 20;
};
void setWriterLimits(const WriterLimits &limits);
const WriterLimits &writerLimits();
// The budget of the outputs of a workbook of inputBytes bytes.
OutputBudget outputBudgetFor(uint64_t inputBytes);
// "64M", "512K" or the bytes, as the limit options take sizes.
std::string sizeText(uint64_t bytes);

struct WriteResult {
    std::string message;      // why it failed
    bool readFailed = false;  // the workbook failed (message names the sheet), not the output
    hostkit::WorkbookError error = hostkit::WorkbookError::None;  // why, when readFailed
    uint64_t cells = 0;                                           // cell elements read
};

// Reads sheet `index` into grid; false with the result's message (naming
// the sheet) when it cannot be read or its texts pass the grid limit.
bool readCsvGrid(hostkit::Workbook &workbook, std::size_t index, CsvGrid &grid,
                 WriteResult &result);
// Writes the grid's CSV to output without finishing it; false with the
// result's message.
bool writeCsvGrid(hostkit::Workbook &workbook, std::size_t index, const CsvGrid &grid,
                  Output &output, WriteResult &result);

// Each reads the sheets and writes them to output, finishing it. False with
// the result's message when a sheet cannot be read or the output cannot be
// written; output is then left unfinished.
bool writeCsvSheet(hostkit::Workbook &workbook, std::size_t index, const CsvForm &form,
                   Output &output, WriteResult &result);
// full: every field of every cell on its line; else the lean lines of
// LeanJson, each sheet named on a sheet line and each style once.
bool writeJsonLines(hostkit::Workbook &workbook, const std::vector<std::size_t> &indices, bool full,
                    Output &output, WriteResult &result);
// title: the page's title, already UTF-8.
bool writeHtmlPage(hostkit::Workbook &workbook, const std::vector<std::size_t> &indices,
                   const std::string &title, Output &output, WriteResult &result);
// regions: a table for each block of cells of a sheet; else one table a sheet.
bool writeMarkdown(hostkit::Workbook &workbook, const std::vector<std::size_t> &indices,
                   bool regions, Output &output, WriteResult &result);

}  // namespace wbrconv

#endif
