// wbr convert: workbooks and folders of workbooks converted into an output
// folder that mirrors them, in parallel worker processes, or one workbook
// into one file whose name tells the format.
#ifndef WBR_CLI_BATCH_CONVERT_H
#define WBR_CLI_BATCH_CONVERT_H

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "cli/output_format.h"
#include "cli/workbook_access.h"

namespace wbrcli {

struct ConvertOptions {
    std::vector<std::string> inputs;     // files, folders, or "-" for one file output
    std::string output;                  // -o: the output folder, or one file
    std::optional<OutputFormat> format;  // --to
    std::size_t jobs = 0;                // -j; 0: one per processor
    bool quiet = false;                  // no progress line, no summary
    bool update = false;                 // skip workbooks older than their output
    // The options a worker process is started with before its subcommand:
    // those that choose the module, the helper and the host's limits.
    std::vector<std::string> workerArguments;
};

// A workbook found for a batch and where its output goes.
struct BatchJob {
    std::string input;
    std::string target;  // a file, or for csv the folder of its sheets
};

// The workbooks of the inputs and their targets below outputFolder: a file
// given lands in the folder itself, a folder is searched recursively for
// .wb1, .wb2 and .wb3 files (any case) and mirrored. Workbooks whose
// targets would coincide (book.wb2 and book.wb3) keep their extension in
// the name (book.wb2.md). Sorted by target. Inputs that cannot be read are
// added to failures as messages.
std::vector<BatchJob> collectBatchJobs(const std::vector<std::string> &inputs,
                                       const std::string &outputFolder, OutputFormat format,
                                       std::vector<std::string> &failures);

// The whole command; the exit status: 0 done, 1 when any workbook failed,
// 2 for wrong usage.
int runConvert(WorkbookAccess &access, const ConvertOptions &options);

}  // namespace wbrcli

#endif
