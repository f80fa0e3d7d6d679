// One workbook converted to one target, as wbr convert does for each input:
// in its own process when run as a batch worker, or in wbr itself for a
// single output file.
#ifndef WBR_CONVERSION_CONVERT_WORKBOOK_H
#define WBR_CONVERSION_CONVERT_WORKBOOK_H

#include <cstdint>
#include <string>

#include "conversion/output_format.h"
#include "conversion/workbook_access.h"

namespace wbrconv {

struct ConversionResult {
    bool ok = false;
    std::string message;     // why it failed, naming the file; or a note when ok
    uint64_t cells = 0;      // cell elements read
    std::size_t sheets = 0;  // sheets of the workbook, once it was opened
};

// Converts input ("-": standard input) into target, creating the folders
// above target. csv writes the first sheet into the file target, or, with
// csvFolder, every sheet into the folder target (named as csv --all names
// them), all of them or none. csvValues: csv writes each cell's stored value
// in place of its text (writeCsvSheet's values).
ConversionResult convertWorkbook(WorkbookAccess &access, OutputFormat format, bool csvFolder,
                                 const std::string &input, const std::string &target,
                                 bool csvValues = false);

}  // namespace wbrconv

#endif
