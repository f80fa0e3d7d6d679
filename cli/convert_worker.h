// A batch worker of wbr convert: wbr itself, started again in its hidden
// convert-worker mode, converting the workbooks its parent sends.
#ifndef WBR_CLI_CONVERT_WORKER_H
#define WBR_CLI_CONVERT_WORKER_H

#include <cstddef>

#include "conversion/workbook_access.h"

namespace wbrcli {

// The loop of a batch worker: requests of format ("csv-folder/FORM" for a
// csv folder, FORM as encodeCsvForm writes it), input and target from
// standard input, answered with "ok" or "failed", the cell count, the
// message and the fallback counts (cells, sheet names, dates moved, dates as
// text, space-separated). Returns the exit status.
int serveConversions(wbrconv::WorkbookAccess &access);
constexpr std::size_t kConversionRequestFields = 3;
constexpr std::size_t kConversionAnswerFields = 4;
constexpr const char kCsvFolderRequest[] = "csv-folder";

}  // namespace wbrcli

#endif
