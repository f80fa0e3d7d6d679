#include "cli/convert_worker.h"

#include <optional>
#include <string>
#include <vector>

#include "cli/process_pool.h"
#include "conversion/convert_workbook.h"

namespace wbrcli {

using namespace wbrconv;

int serveConversions(WorkbookAccess &access, bool csvValues) {
    std::vector<std::string> request;
    while (readRequest(kConversionRequestFields, request)) {
        bool csvFolder = request[0] == kCsvFolderRequest;
        std::optional<OutputFormat> format =
            csvFolder ? OutputFormat::Csv : formatNamed(request[0]);
        ConversionResult result;
        if (format)
            result = convertWorkbook(access, *format, csvFolder, request[1], request[2], csvValues);
        else
            result.message = "no format \"" + request[0] + "\"";
        const FallbackCounts &f = result.fallbacks;
        if (!writeAnswer({result.ok ? "ok" : "failed", std::to_string(result.cells), result.message,
                          std::to_string(f.cells) + " " + std::to_string(f.sheetNames) + " " +
                              std::to_string(f.datesMoved) + " " + std::to_string(f.datesAsText)}))
            return 1;
    }
    return 0;
}

}  // namespace wbrcli
