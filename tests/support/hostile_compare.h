// What a run with one failed allocation may differ in from the same run
// without it. Each function returns an empty text when the failed run is one
// of the outcomes the reader's rules allow, else the first difference found.
#ifndef TESTS_SUPPORT_HOSTILE_COMPARE_H
#define TESTS_SUPPORT_HOSTILE_COMPARE_H

#include <string>

#include "support/hostile_driver.h"

namespace hostile {

// A failed element-payload allocation costs exactly one cell its display
// text; everything else is as in the full run.
std::string payloadFailureDifference(const RunResult &full, const RunResult &failed);

// A failed pool allocation gives a clean failure (no reader, no sheet list, a
// sheet that does not open) or a partial result: a shorter sheet list, rows
// that were not taken, a header or footer without text, cells whose display
// text differs because a format or style text was not copied. Positions,
// colours, borders, fonts and alignment of the cells never change.
std::string poolFailureDifference(const RunResult &full, const RunResult &failed);

}  // namespace hostile

#endif
