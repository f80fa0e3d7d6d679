// A batch worker of wbr convert: wbr itself, started again in its hidden
// convert-worker mode, converting the workbooks its parent sends.
#ifndef WBR_CLI_CONVERT_WORKER_H
#define WBR_CLI_CONVERT_WORKER_H

#include <cstddef>
#include <string>

#include "conversion/workbook_access.h"

namespace wbrcli {

// The loop of a batch worker: requests of format ("csv-folder/FORM" for a
// csv folder, FORM as encodeCsvForm writes it), input, target and
// kReportRequest or "" from standard input, answered with "ok" or
// "failed", the cell count, the message, when asked for the
// workbook's ingest report line (made with toolVersion; else ""), and the
// fallback counts (cells, sheet names, dates moved, dates as text).
// Returns the exit status.
int serveConversions(wbrconv::WorkbookAccess &access, const std::string &toolVersion);
constexpr std::size_t kConversionRequestFields = 4;
constexpr std::size_t kConversionAnswerFields = 5;
constexpr const char kReportRequest[] = "report";
constexpr const char kCsvFolderRequest[] = "csv-folder";

}  // namespace wbrcli

#endif
