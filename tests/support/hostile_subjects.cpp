/*
 * Joins the built workbooks and the samples, built ones first, and hands the same helper library
 * path to sample unpacking and to the run options.
 */
#include "support/hostile_subjects.h"

#include "support/paths.h"

namespace hostile {

std::vector<Workbook> sweepWorkbooks() {
    std::vector<Workbook> out = builtWorkbooks();
    for (Workbook &sample : sampleWorkbooks(testsupport::samplesDir(), testsupport::cfstorePath()))
        out.push_back(std::move(sample));
    return out;
}

RunOptions sweepOptions() {
    RunOptions options;
    options.oleLibraryPath = testsupport::cfstorePath();
    return options;
}

}  // namespace hostile
