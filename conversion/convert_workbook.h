// One workbook converted to one target, as wbr convert does for each input:
// in its own process when run as a batch worker, or in wbr itself for a
// single output file.
#ifndef WBR_CONVERSION_CONVERT_WORKBOOK_H
#define WBR_CONVERSION_CONVERT_WORKBOOK_H

#include <cstdint>
#include <string>

#include "conversion/fallbacks.h"
#include "conversion/output_format.h"
#include "conversion/workbook_access.h"

namespace wbrconv {

struct ConversionResult {
    bool ok = false;
    std::string message;       // why it failed, naming the file; or a note when ok
    uint64_t cells = 0;        // cell elements read
    std::size_t sheets = 0;    // sheets of the workbook, once it was opened
    FallbackCounts fallbacks;  // xlsx and ods: what the target could not keep as it was
};

// Converts input ("-": standard input) into target, creating the folders
// above target. csv writes the first sheet into the file target, or, with
// csvFolder, every sheet into the folder target (named as csv --all names
// them), all of them or none. csvValues: csv writes each cell's stored value
// in place of its text (writeCsvSheet's values). xlsx and ods count their
// fallbacks, name them in the message's note (fallbackNote) and, with
// fallbacksFile, list them there as JSON lines.
ConversionResult convertWorkbook(WorkbookAccess &access, OutputFormat format, bool csvFolder,
                                 const std::string &input, const std::string &target,
                                 bool csvValues = false, const std::string &fallbacksFile = {});

// "INPUT: 3 cells under the nearest format, ..." for a workbook's fallbacks;
// empty for none.
std::string fallbackNote(const std::string &input, const FallbackCounts &counts);

}  // namespace wbrconv

#endif
