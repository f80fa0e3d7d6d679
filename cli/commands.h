// The four commands of wbr. Each returns the exit status: 0 done, 1 when a
// file could not be read or written (one line on stderr for each).
#ifndef WBR_CLI_COMMANDS_H
#define WBR_CLI_COMMANDS_H

#include <string>
#include <vector>

#include "cli/workbook_access.h"

namespace wbrcli {

// Each sheet's number, name and offset, one line each, tab-separated; with
// several files every line starts with the file's name.
int runSheets(WorkbookAccess &access, const std::vector<std::string> &files);

struct CsvOptions {
    std::string file;
    std::string sheet;   // empty: the first sheet
    std::string output;  // empty or "-": stdout
    std::string allDir;  // every sheet into this folder
};
int runCsv(WorkbookAccess &access, const CsvOptions &options);

// full: every field of every cell on its line; else the lean lines of
// LeanJson, each style once.
int runJson(WorkbookAccess &access, const std::string &file, const std::string &output,
            bool full = false);
int runHtml(WorkbookAccess &access, const std::string &file, const std::string &output);

}  // namespace wbrcli

#endif
