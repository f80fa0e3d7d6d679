/*
 * Answers conversion requests one at a time: reads four fields, works out the format from the
 * first, converts, and writes seven fields back before the next read. conversionExtras joins the
 * words of the fourth field and asks takes them apart, so both rely on one blank between words. A
 * conversion that fails or an unknown format is still answered, and the loop goes on; an answer
 * that cannot be written ends it with 1.
 */
#include "cli/convert_worker.h"

#include <optional>
#include <string>
#include <vector>

#include "cli/option_hints.h"
#include "cli/process_pool.h"
#include "conversion/convert_workbook.h"
#include "conversion/csv_form.h"
#include "conversion/ingest_report.h"

namespace wbrcli {

using namespace wbrconv;

namespace {

// Compares whole words between blanks. In "report fallbacks" the words start at 0 and 7; the last
// ends at 16, so at becomes 17 and the loop stops.
bool asks(const std::string &extras, std::string_view word) {
    std::size_t at = 0;
    while (at <= extras.size()) {
        std::size_t end = extras.find(' ', at);
        if (end == std::string::npos) end = extras.size();
        if (std::string_view(extras).substr(at, end - at) == word) return true;
        at = end + 1;
    }
    return false;
}

}  // namespace

std::string conversionExtras(bool report, bool fallbacks) {
    std::string extras = report ? kReportRequest : "";
    if (fallbacks)
        extras += extras.empty() ? kFallbacksRequest : std::string(" ") + kFallbacksRequest;
    return extras;
}

int serveConversions(WorkbookAccess &access, const std::string &toolVersion) {
    std::vector<std::string> request;
    while (readRequest(kConversionRequestFields, request)) {
        const std::string_view named = request[0];
        // Without a slash, substr(0, npos) is the whole name, so a bare "csv-folder" is taken too,
        // with the default CsvForm. A form that decodeCsvForm refuses leaves csvFolder false, and
        // the name goes on to formatNamed.
        const std::size_t slash = named.find('/');
        CsvForm csv;
        bool csvFolder =
            named.substr(0, slash) == kCsvFolderRequest &&
            (slash == std::string_view::npos || decodeCsvForm(named.substr(slash + 1), csv));
        const bool oneTable = named == kOneTableMarkdownRequest;
        std::optional<OutputFormat> format = csvFolder  ? OutputFormat::Csv
                                             : oneTable ? OutputFormat::Markdown
                                                        : formatNamed(request[0]);
        const bool report = asks(request[3], kReportRequest);
        const bool fallbacks = asks(request[3], kFallbacksRequest);
        ConversionResult result;
        if (format)
            result = convertWorkbook(access, *format, csvFolder, request[1], request[2], csv, {},
                                     report || fallbacks, !oneTable);
        else
            result.message = "no format \"" + request[0] + "\"";
        std::string message =
            result.ok ? result.message : withOptionHint(result.error, result.message);
        const FallbackCounts &f = result.fallbacks;
        std::string reportLine;
        if (report) {
            ReportInput input;
            input.path = request[1];
            input.toolVersion = toolVersion;
            // A csv folder's conversion is named csv; its output is the folder.
            input.conversions.push_back(
                reportConversion(format ? formatName(*format) : request[0], request[2], result));
            bool whole = true;
            reportLine = ingestReportLine(access, input, whole);
        }
        // The fields are told apart by position alone, so what was not asked for is sent as ""
        // rather than left out.
        if (!writeAnswer({result.ok ? "ok" : "failed", std::to_string(result.cells), message,
                          result.ok ? result.warning : std::string(), reportLine,
                          std::to_string(f.cells) + " " + std::to_string(f.sheetNames) + " " +
                              std::to_string(f.datesMoved) + " " + std::to_string(f.datesAsText),
                          fallbacks ? result.fallbackLines : std::string()}))
            return 1;
    }
    return 0;
}

}  // namespace wbrcli
