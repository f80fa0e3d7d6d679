// A readable dump of what an open left in a sheet context, leaving out the
// fields that say where the records came from (stream and compound-file
// handles), so that two opens of the same workbook compare as texts.
#ifndef TESTS_SUPPORT_STRUCTURE_SHEET_STATE_H
#define TESTS_SUPPORT_STRUCTURE_SHEET_STATE_H

#include <string>

#include "records/sheet_context.h"

namespace structuretest {

std::string describeSheetState(const SheetContext *sheet);

}  // namespace structuretest

#endif
