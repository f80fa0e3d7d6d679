// One workbook converted to one target, as wbr convert does for each input:
// in its own process when run as a batch worker, or in wbr itself for a
// single output file.
#ifndef WBR_CLI_CONVERT_WORKBOOK_H
#define WBR_CLI_CONVERT_WORKBOOK_H

#include <cstdint>
#include <string>

#include "cli/output_format.h"
#include "cli/workbook_access.h"

namespace wbrcli {

struct ConversionResult {
    bool ok = false;
    std::string message;     // why it failed, naming the file; or a note when ok
    uint64_t cells = 0;      // cell elements read
    std::size_t sheets = 0;  // sheets of the workbook, once it was opened
};

// Converts input ("-": standard input) into target, creating the folders
// above target. csv writes the first sheet into the file target, or, with
// csvFolder, every sheet into the folder target (named as csv --all names
// them), all of them or none.
ConversionResult convertWorkbook(WorkbookAccess &access, OutputFormat format, bool csvFolder,
                                 const std::string &input, const std::string &target);

// The loop of a batch worker: requests of format ("csv-folder" for a csv
// folder), input and target from standard input, answered with "ok" or
// "failed", the cell count and the message. Returns the exit status.
int serveConversions(WorkbookAccess &access);
constexpr std::size_t kConversionRequestFields = 3;
constexpr std::size_t kConversionAnswerFields = 3;
constexpr const char kCsvFolderRequest[] = "csv-folder";

}  // namespace wbrcli

#endif
