// wbr convert: workbooks and folders of workbooks converted into an output
// folder that mirrors them, in parallel worker processes, or one workbook
// into one file whose name tells the format.
#ifndef WBR_CLI_BATCH_CONVERT_H
#define WBR_CLI_BATCH_CONVERT_H

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "conversion/batch_plan.h"
#include "conversion/csv_form.h"
#include "conversion/output_format.h"
#include "conversion/workbook_access.h"

namespace wbrcli {

struct ConvertOptions {
    std::vector<std::string> inputs;              // files, folders, or "-" for one file output
    std::string output;                           // -o: the output folder, or one file
    std::optional<wbrconv::OutputFormat> format;  // --to
    std::size_t jobs = 0;                         // -j; 0: one per processor
    bool quiet = false;                           // no progress line, no summary
    bool update = false;                          // skip workbooks older than their output
    // A worker that has not answered within this many seconds, and as many
    // again for each MiB of the workbook, is stopped and the workbook
    // reported as failed.
    unsigned workerTimeoutSeconds = 60;
    wbrconv::CsvForm csv;         // how csv is written
    bool markdownRegions = true;  // md: a table for each block of cells, else one a sheet
    // The options a worker process is started with before its subcommand:
    // those that choose the module, the helper and the host's limits.
    std::vector<std::string> workerArguments;
    // --report: the ingest report, a line per workbook converted in the
    // batch's order, written whole at the end; empty for none.
    std::string reportFile;
    std::string toolVersion;  // for the report
    // --fallbacks: the xlsx and ods writers' fallbacks of every workbook as
    // JSON lines in the batch's order (each naming its workbook; a list
    // past kKeptFallbacks cut with a line that says so), written whole at
    // the end; empty for none.
    std::string fallbacksFile;
};

// The whole command; the exit status: 0 done, 1 when any workbook failed,
// 2 for wrong usage.
int runConvert(wbrconv::WorkbookAccess &access, const ConvertOptions &options);

}  // namespace wbrcli

#endif
