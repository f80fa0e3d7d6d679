// One workbook converted to one target, as wbr convert does for each input:
// in its own process when run as a batch worker, or in wbr itself for a
// single output file.
#ifndef WBR_CONVERSION_CONVERT_WORKBOOK_H
#define WBR_CONVERSION_CONVERT_WORKBOOK_H

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "conversion/csv_form.h"
#include "conversion/fallbacks.h"
#include "conversion/output_format.h"
#include "conversion/workbook_access.h"

namespace wbrconv {

struct ConversionResult {
    bool ok = false;
    std::string message;  // why it failed, naming the file; or a note when ok
    hostkit::WorkbookError error = hostkit::WorkbookError::None;  // why the workbook failed
    std::string warning;       // what the open read past, naming the file, or empty
    uint64_t cells = 0;        // cell elements read
    std::size_t sheets = 0;    // sheets of the workbook, once it was opened
    FallbackCounts fallbacks;  // xlsx and ods: what the target could not keep as it was
    // With keepFallbacks: the first kKeptFallbacks entries (FallbackList::kept)
    // and those as lines of a --fallbacks file (FallbackList::keptLines).
    std::vector<std::string> fallbackEntries;
    std::string fallbackLines;
    bool fallbacksCut = false;  // more fallbacks than the entries kept
};

// Converts input ("-": standard input) into target, creating the folders
// above target, within the output budget of the workbook's size
// (outputBudgetFor). csv writes the first sheet into the file target, or,
// with csvFolder, every sheet into the folder target (named as csv --all
// names them), all of them or none, each in the form `csv`: the folder is
// made anew beside the target and replaces it whole, with a marker file
// listing its files written last. xlsx and ods count their fallbacks, name
// them in the message's note (fallbackNote), with fallbacksFile list them
// there as JSON lines (within the same budget), and with keepFallbacks keep
// the first of them in the result. md writes a table for each block of
// cells, or with markdownRegions false one table a sheet from A1.
ConversionResult convertWorkbook(WorkbookAccess &access, OutputFormat format, bool csvFolder,
                                 const std::string &input, const std::string &target,
                                 const CsvForm &csv = CsvForm(),
                                 const std::string &fallbacksFile = {}, bool keepFallbacks = false,
                                 bool markdownRegions = true);

// "INPUT: 3 cells under the nearest format, ..." for a workbook's fallbacks;
// empty for none.
std::string fallbackNote(const std::string &input, const FallbackCounts &counts);

// Creates folder and the folders above it; false with a message naming it.
bool makeFolders(const std::filesystem::path &folder, std::string &message);

// The marker of a complete csv folder: its first line, then a line of each
// file's size and name, tab-separated.
constexpr const char kCsvFolderMarker[] = ".wbr-complete";
constexpr const char kCsvFolderMarkerHeading[] = "wbr csv folder";

// The csv folder holds a marker written no earlier than notBefore, and every
// file that the marker lists is there with the size it lists.
bool csvFolderComplete(const std::string &folder, std::filesystem::file_time_type notBefore);

}  // namespace wbrconv

#endif
