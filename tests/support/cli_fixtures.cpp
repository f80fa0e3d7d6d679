/*
 * Writes label-only workbooks as a record stream, sheet by sheet, and checks the shape of an error
 * line.
 */
#include "support/cli_fixtures.h"

#include <algorithm>

#include "hostkit/record_builder.h"

namespace clitest {

std::vector<uint8_t> labelWorkbook(const std::vector<FixtureSheet> &sheets,
                                   std::vector<uint32_t> *offsets) {
    hostkit::RecordBuilder book;
    book.beginFile();
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        // Taken before beginSheet, so it marks where the sheet's records start. The vector is
        // appended to, not cleared.
        if (offsets) offsets->push_back(book.offset());
        book.beginSheet(static_cast<uint8_t>(i));
        if (!sheets[i].name.empty()) book.sheetName(sheets[i].name);
        uint16_t lastRow = 0;
        uint8_t lastColumn = 0;
        // The extent is written ahead of the labels, hence this first pass. Labels at column 2,
        // row 0 and column 0, row 5 give 2 and 5; no labels give 0 and 0.
        for (const FixtureLabel &label : sheets[i].labels) {
            lastRow = std::max(lastRow, label.row);
            lastColumn = std::max(lastColumn, label.column);
        }
        book.extent(lastColumn, lastRow);
        for (const FixtureLabel &label : sheets[i].labels)
            book.label(label.column, label.row, label.text);
        book.endSheet();
    }
    book.endFile();
    return book.bytes();
}

bool isOneLineNaming(const std::string &err, const std::string &file) {
    return !err.empty() && err.back() == '\n' && std::count(err.begin(), err.end(), '\n') == 1 &&
           err.find(file) != std::string::npos;
}

}  // namespace clitest
