// The workbooks the benchmarks read, built in memory with the record builder:
// a plain record stream with one sheet of exactly the requested number of
// cells.
#ifndef BENCH_BENCH_WORKBOOKS_H
#define BENCH_BENCH_WORKBOOKS_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace bench {

enum class WorkbookMix {
    // Numbers, integers, labels and formulas with cached results under a few
    // fonts and attributes, with some wide columns: a typical data sheet.
    Typical,
    // Every cell a number, each column under another format family: fixed,
    // scientific, currency, comma, percent, dates, times, year and month,
    // numeric date, the "Date" style, a date-time picture, a numeric picture.
    FormatFamilies,
};

struct BenchWorkbook {
    std::string name;
    WorkbookMix mix;
    std::size_t cells = 0;
    std::size_t columns = 0;  // cells per row
    std::size_t rows = 0;
    std::vector<uint8_t> bytes;
};

// The order of the cell records: row after row, or column after column as
// the spreadsheet writes its files.
enum class CellOrder { ByRow, ByColumn };

// Cells are laid out row by row over a fixed number of columns; the last row
// may be shorter. Fails (empty bytes) when the cells do not fit in the
// sheet's 65536 rows. ByColumn workbooks are named with "-by-column".
BenchWorkbook buildBenchWorkbook(WorkbookMix mix, std::size_t cells,
                                 CellOrder order = CellOrder::ByRow);

// The format-families sheet with every cell under one family (0 to
// formatFamilyCount() - 1), for a breakdown by family; named after it.
BenchWorkbook buildFamilyWorkbook(std::size_t family, std::size_t cells);
std::size_t formatFamilyCount();

const char *mixName(WorkbookMix mix);

// What each column of a mix holds, for the sample listing.
std::vector<std::string> columnDescriptions(WorkbookMix mix);

}  // namespace bench

#endif
