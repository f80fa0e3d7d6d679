// A batch worker of wbr convert: wbr itself, started again in its hidden
// convert-worker mode, converting the workbooks its parent sends.
#ifndef WBR_CLI_CONVERT_WORKER_H
#define WBR_CLI_CONVERT_WORKER_H

#include <cstddef>
#include <string>

#include "conversion/workbook_access.h"

namespace wbrcli {

// The loop of a batch worker: requests of format ("csv-folder/FORM" for a
// csv folder, FORM as encodeCsvForm writes it; "md/no-regions" for one
// Markdown table a sheet), input, target and what
// else is asked for (the words kReportRequest and kFallbacksRequest,
// space-separated, or "") from standard input, answered with "ok" or
// "failed", the cell count, the message, the workbook's warning (such as a
// missing end-of-file record; "" when none), when asked for the workbook's
// ingest report line (made with toolVersion; else ""), the fallback counts
// (cells, sheet names, dates moved, dates as text), and when asked for the
// fallbacks as lines of a --fallbacks file (else ""). That list, like the
// report's, holds the first kKeptFallbacks entries and then a line that
// says it was cut, so an answer stays a few megabytes at most whatever the
// workbook. Returns the exit status.
int serveConversions(wbrconv::WorkbookAccess &access, const std::string &toolVersion);
constexpr std::size_t kConversionRequestFields = 4;
constexpr std::size_t kConversionAnswerFields = 7;
constexpr const char kReportRequest[] = "report";
constexpr const char kFallbacksRequest[] = "fallbacks";
constexpr const char kCsvFolderRequest[] = "csv-folder";
constexpr const char kOneTableMarkdownRequest[] = "md/no-regions";

// The fourth field of a request: what is asked for beside the conversion.
std::string conversionExtras(bool report, bool fallbacks);

}  // namespace wbrcli

#endif
