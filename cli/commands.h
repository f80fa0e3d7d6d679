// The commands of wbr. Each returns the exit status: 0 done, 1 when a
// file could not be read or written (one line on stderr for each).
#ifndef WBR_CLI_COMMANDS_H
#define WBR_CLI_COMMANDS_H

#include <string>
#include <vector>

#include "conversion/csv_form.h"
#include "conversion/workbook_access.h"

namespace wbrcli {

// Each sheet's number, name and offset, one line each, tab-separated; with
// several files every line starts with the file's name.
int runSheets(wbrconv::WorkbookAccess &access, const std::vector<std::string> &files);

struct CsvOptions {
    std::string file;    // "-": standard input
    std::string sheet;   // empty: the first sheet
    std::string output;  // empty or "-": stdout
    std::string allDir;  // every sheet into this folder
    wbrconv::CsvForm form;
};
int runCsv(wbrconv::WorkbookAccess &access, const CsvOptions &options);

// The writers that take several sheets: every sheet, or those named by
// --sheet in their order.
struct WriterOptions {
    std::string file;                 // "-": standard input
    std::vector<std::string> sheets;  // empty: every sheet
    std::string output;               // empty or "-": stdout
    bool full = false;                // json: every field of every cell on its line
    bool regions = true;              // md: a table for each block of cells
};
int runJson(wbrconv::WorkbookAccess &access, const WriterOptions &options);
int runHtml(wbrconv::WorkbookAccess &access, const WriterOptions &options);
int runMarkdown(wbrconv::WorkbookAccess &access, const WriterOptions &options);

// The spreadsheet writers: every sheet or those named, values kept, each
// cell under its translated number format; what a target cannot keep is
// summed on one line on stderr and listed with --fallbacks.
struct SpreadsheetOptions {
    std::string file;                 // "-": standard input
    std::vector<std::string> sheets;  // empty: every sheet
    std::string output;               // empty or "-": stdout
    std::string fallbacksFile;        // the fallbacks as JSON lines; empty: none
    bool readOnly = false;            // ods: the package asks to be opened read-only
};
int runXlsx(wbrconv::WorkbookAccess &access, const SpreadsheetOptions &options);
int runOds(wbrconv::WorkbookAccess &access, const SpreadsheetOptions &options);

// What each file is, from its bytes: one tab-separated line each (file,
// kind, stream, version word, PRONOM, MIME type), or a JSON object each.
// A file that cannot be read or is of no kind known is told on stderr and
// makes the status 1; the others go on.
int runIdentify(wbrconv::WorkbookAccess &access, const std::vector<std::string> &files, bool json);

// The ingest report: one JSON line per workbook, to output ("" or "-":
// standard output; a file appears whole).
int runReport(wbrconv::WorkbookAccess &access, const std::vector<std::string> &files,
              const std::string &output, const std::string &toolVersion);

}  // namespace wbrcli

#endif
