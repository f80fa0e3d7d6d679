// Which workbooks a batch converts and where each one's output goes: the
// folder walk and the output names, shared by wbr convert and the Python batch.
#ifndef WBR_CONVERSION_BATCH_PLAN_H
#define WBR_CONVERSION_BATCH_PLAN_H

#include <string>
#include <vector>

#include "conversion/output_format.h"

namespace wbrconv {

// A workbook found for a batch and where its output goes.
struct BatchJob {
    std::string input;
    std::string target;  // a file, or for csv the folder of its sheets
};

// The workbooks of the inputs and their targets below outputFolder: a file
// given lands in the folder itself, a folder is searched recursively for
// .wb1, .wb2 and .wb3 files (any case) and mirrored. Workbooks whose
// targets would coincide (book.wb2 and book.wb3) keep their extension in
// the name (book.wb2.md); names are compared ignoring case, as some file
// systems do (see foldedCase), and of targets that are still the same the
// first is kept and the others reported. Sorted by target. Inputs that
// cannot be read are added to failures as messages; Quattro Pro files of
// other generations found in folders (.wq1, .wq2, .qpw) to skipped, when
// given, each with the reason.
std::vector<BatchJob> collectBatchJobs(const std::vector<std::string> &inputs,
                                       const std::string &outputFolder, OutputFormat format,
                                       std::vector<std::string> &failures,
                                       std::vector<std::string> *skipped = nullptr);

}  // namespace wbrconv

#endif
