// XLSX through libxlsxwriter in its constant-memory mode: each sheet read
// whole (its cells come column after column), then written row after row;
// values as numbers, dates as serials of the 1900 date system, texts as
// texts, formula results as their cached values, each under its translated
// number format with its font, colours, borders and alignment; column
// widths, row heights, hidden rows and columns, the page header and footer.
// The zip is written to a private temporary file and copied into the output,
// which appears whole or not at all.
#ifndef WBR_CONVERSION_XLSX_WRITER_H
#define WBR_CONVERSION_XLSX_WRITER_H

#include <vector>

#include "conversion/fallbacks.h"
#include "conversion/workbook_writers.h"

namespace wbrconv {

// Whether this build writes XLSX (libxlsxwriter was found).
bool canWriteXlsx();
// Why a build that cannot write XLSX refuses it.
constexpr const char kNoXlsxMessage[] =
    "this build of wbr writes no XLSX (it was built without libxlsxwriter, which the Windows "
    "build has no package of); wbr ods writes ODS";

bool writeXlsx(hostkit::Workbook &workbook, const std::vector<std::size_t> &indices, Output &output,
               FallbackList &fallbacks, WriteResult &result);

}  // namespace wbrconv

#endif
