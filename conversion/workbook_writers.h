// The writers of wbr over an open workbook: the chosen sheets, read one at a
// time, into one output, with the cells they held counted. The commands and
// the batch converter share them.
#ifndef WBR_CONVERSION_WORKBOOK_WRITERS_H
#define WBR_CONVERSION_WORKBOOK_WRITERS_H

#include <cstdint>
#include <string>
#include <vector>

#include "conversion/atomic_output.h"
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

struct WriteResult {
    std::string message;      // why it failed
    bool readFailed = false;  // the workbook failed (message names the sheet), not the output
    uint64_t cells = 0;       // cell elements read
};

// Each reads the sheets and writes them to output, finishing it. False with
// the result's message when a sheet cannot be read or the output cannot be
// written; output is then left unfinished.
// Hands the element to the CSV grid: its text, or with values a cell's
// stored value (appendValueText1252) where the workbook gives values.
// scratch holds the value's text on its way.
void addCsvElement(CsvGrid &grid, hostkit::Workbook &workbook, const SheetElement &element,
                   bool values, std::string &scratch);

// values: each cell's stored value (appendValueText1252) in place of the
// text it shows, where the workbook gives values (else the texts).
bool writeCsvSheet(hostkit::Workbook &workbook, std::size_t index, Output &output,
                   WriteResult &result, bool values = false);
// full: every field of every cell on its line; else the lean lines of
// LeanJson, each sheet named on a sheet line and each style once.
bool writeJsonLines(hostkit::Workbook &workbook, const std::vector<std::size_t> &indices, bool full,
                    Output &output, WriteResult &result);
// title: the page's title, already UTF-8.
bool writeHtmlPage(hostkit::Workbook &workbook, const std::vector<std::size_t> &indices,
                   const std::string &title, Output &output, WriteResult &result);
bool writeMarkdown(hostkit::Workbook &workbook, const std::vector<std::size_t> &indices,
                   Output &output, WriteResult &result);

}  // namespace wbrconv

#endif
