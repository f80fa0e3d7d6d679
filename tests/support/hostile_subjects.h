// The workbooks every hostile sweep runs over: those built in code and the
// real samples when their folder is present, with the run options that load
// the built helper library.
#ifndef TESTS_SUPPORT_HOSTILE_SUBJECTS_H
#define TESTS_SUPPORT_HOSTILE_SUBJECTS_H

#include <vector>

#include "support/hostile_driver.h"
#include "support/hostile_fixtures.h"

namespace hostile {

std::vector<Workbook> sweepWorkbooks();
RunOptions sweepOptions();

}  // namespace hostile

#endif
