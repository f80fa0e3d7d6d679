// The batch's two steps done by wbr's own code, so that the batch writes what
// wbr convert writes: the workbooks of the inputs and their targets, and one
// workbook converted into its target.
#ifndef WBR_PYTHON_CONVERSION_H
#define WBR_PYTHON_CONVERSION_H

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "book.h"
#include "conversion/csv_form.h"
#include "conversion/fallbacks.h"

namespace wbrpy {

struct Conversion {
    bool ok = false;
    std::size_t sheets = 0;
    std::size_t cells = 0;              // cell elements read
    std::string error;                  // when not ok: wbr's message without the input's name
    std::string warning;                // what the open read past, without the input's name
    wbrconv::FallbackCounts fallbacks;  // xlsx and ods
};

// "csv", "json", "html" or "md".
bool knownFormat(const std::string &format);

// The (input, target) pairs of the inputs below outputFolder, as wbr convert
// finds them, and the inputs that cannot be read as (input, message); with
// skipped, the Quattro Pro files of other generations passed by as (file,
// reason).
std::vector<std::pair<std::string, std::string>> planConversions(
    const std::vector<std::string> &inputs, const std::string &outputFolder,
    const std::string &format, std::vector<std::pair<std::string, std::string>> &failures,
    std::vector<std::pair<std::string, std::string>> *skipped = nullptr);

// Converts input into target (for csv a folder of one file per sheet, each
// in the form `csv`; for md a table for each block of cells, or with regions
// false one table a sheet) under the reader lock.
Conversion convertWorkbook(Library &library, const std::string &input, const std::string &format,
                           const std::string &target, const wbrconv::CsvForm &csv,
                           bool regions = true);

// Writes the open book into target as "xlsx" or "ods", every sheet, as wbr
// xlsx and wbr ods write them (the same output budget of the workbook's
// size), whether the book was opened from a file or from bytes.
Conversion convertBook(Book &book, const std::string &format, const std::string &target);

}  // namespace wbrpy

#endif
