// The ingest report: one JSON line per workbook for an archive's records,
// its identification (by content), SHA-256 and size, the tool, each sheet's
// name, used range, cell counts, hidden rows and columns, header and
// footer, the warnings, and the conversions made of it. Its form is
// share/wbreader/schema/report.schema.json.
#ifndef WBR_CONVERSION_INGEST_REPORT_H
#define WBR_CONVERSION_INGEST_REPORT_H

#include <string>
#include <vector>

#include "conversion/convert_workbook.h"
#include "conversion/workbook_access.h"

namespace wbrconv {

// One conversion of the workbook: its format, the files it wrote and what
// the writer had to render differently from the workbook (the XLSX and ODS
// writers' fallbacks; none for the others): the counts by kind of every
// fallback, and the entries in the form of a --fallbacks line without its
// "workbook" member, the first kKeptFallbacks of them.
struct ReportConversion {
    std::string format;
    std::vector<std::string> outputs;
    std::vector<std::string> fallbacks;  // JSON objects
    FallbackCounts fallbackCounts;
    bool fallbacksCut = false;  // more fallbacks than the entries listed
    std::string error;          // empty when the conversion succeeded
};

// The conversion of a batch job into target (a file, or a csv folder),
// named format, as the report tells it.
ReportConversion reportConversion(const std::string &format, const std::string &target,
                                  const ConversionResult &result);

struct ReportInput {
    std::string path;  // UTF-8; "-": standard input
    std::string toolVersion;
    std::vector<ReportConversion> conversions;
};

// A line for a workbook of which nothing but the conversion's failure is
// known (its worker ended or was stopped): identification, digest and size
// null, the reason in "error".
std::string failedReportLine(const ReportInput &input, const std::string &error);

// The report's line for the workbook (no line end): standard input's when
// the path is "-" (its "file" then "-"). ok is false when the file could
// not be identified, read or opened; the line then says why in its "error"
// field and holds what could be told. Each sheet's cells are counted by the
// type of their stored value where the reader gives values (the core linked
// into wbr does; a plugin module does not, and the typed counts are null).
std::string ingestReportLine(WorkbookAccess &access, const ReportInput &input, bool &ok);

}  // namespace wbrconv

#endif
