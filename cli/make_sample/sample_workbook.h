// The project's own sample workbook, built record by record: two named
// sheets with labels, numbers in several formats, formulas with cached
// results, fonts, cell attributes, column widths, a row height, and a page
// header and footer.
#ifndef WBR_CLI_MAKE_SAMPLE_SAMPLE_WORKBOOK_H
#define WBR_CLI_MAKE_SAMPLE_SAMPLE_WORKBOOK_H

#include <cstdint>
#include <vector>

namespace wbrcli {

// The workbook record stream, as a .wb2 file holds it.
std::vector<uint8_t> sampleRecordStream();
// The same workbook as a .wb3 compound file ("PerfectOffice_MAIN"); empty
// when the compound writer fails.
std::vector<uint8_t> sampleCompoundFile();

}  // namespace wbrcli

#endif
