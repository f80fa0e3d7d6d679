// Sheet names that spreadsheets take: no "[]:*?/\", no quote at either end,
// no control characters, not empty, unique ignoring case, and for XLSX at
// most 31 characters (and not "History", which it keeps for itself).
#ifndef WBR_CONVERSION_SHEET_NAMES_H
#define WBR_CONVERSION_SHEET_NAMES_H

#include <cstddef>
#include <string>
#include <vector>

namespace wbrconv {

// The names (Windows-1252) made valid and unique, in UTF-8. maxChars: the
// most characters a name may have; 0 for no limit. A name that is empty
// becomes "Sheet N" (its 1-based place); a repeated one gets " (2)", " (3)".
std::vector<std::string> spreadsheetSheetNames(const std::vector<std::string> &names1252,
                                               std::size_t maxChars, bool reserveHistory);

constexpr std::size_t kXlsxSheetNameChars = 31;

}  // namespace wbrconv

#endif
