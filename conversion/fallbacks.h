// What a migration to XLSX or ODS could not keep as the workbook showed it:
// cells kept under the nearest format (fallbacks), sheet names made valid,
// and dates that the XLSX 1900 date system moves a day or cannot hold. Each
// is counted for the one summary line of a workbook, and written in full as
// a JSON line to the --fallbacks file when one is given.
#ifndef WBR_CONVERSION_FALLBACKS_H
#define WBR_CONVERSION_FALLBACKS_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/atomic_output.h"

namespace wbrconv {

enum class FallbackKind : uint8_t {
    Format,      // "format": the target's nearest format shows another text
    SheetName,   // "sheet-name": renamed to be valid and unique
    DateMoved,   // "date-moved": one day earlier in the 1900 date system
    DateAsText,  // "date-as-text": no 1900 date: written as its shown text
};
const char *fallbackKindName(FallbackKind kind);

struct FallbackCounts {
    uint64_t cells = 0;
    uint64_t sheetNames = 0;
    uint64_t datesMoved = 0;
    uint64_t datesAsText = 0;
    uint64_t total() const { return cells + sheetNames + datesMoved + datesAsText; }
    FallbackCounts &operator+=(const FallbackCounts &other);
};

// "3 cells under the nearest format, 1 sheet name changed, 2 dates moved a
// day, 1 date as text"; only the kinds that occur; empty for none.
std::string fallbackSummary(const FallbackCounts &counts);

// {"format":3,"sheet-name":1,"date-moved":2,"date-as-text":1}: every kind.
std::string fallbackCountsJson(const FallbackCounts &counts);

// The most entries a workbook's list keeps in memory for the ingest report
// and for wbr convert's --fallbacks file (which its worker processes send
// back): past it the counts by kind still hold every fallback, the list the
// first this many, and a flag says it was cut. A list written straight to
// a file (wbr xlsx|ods --fallbacks) is never cut.
constexpr std::size_t kKeptFallbacks = 10000;

// The line of a --fallbacks file that ends a cut list:
// {"workbook":INPUT,"cut":true,"listed":10000,"counts":{...}}.
std::string cutFallbacksLine(std::string_view input, const FallbackCounts &counts);

class FallbackList {
public:
    // Every entry also goes to out as a JSON line (out may be null); input
    // names the workbook on each line.
    FallbackList(Output *out = nullptr, std::string input = {})
        : out_(out), input_(std::move(input)) {}

    // A cell's entry; texts in UTF-8, row and column 1-based.
    void cell(FallbackKind kind, uint32_t sheet, std::string_view sheetName, uint32_t row,
              uint32_t column, std::string_view shown, std::string_view written,
              const char *reason);
    void sheetName(uint32_t sheet, std::string_view from, std::string_view to);

    // Keeps the first kKeptFallbacks entries from here on, each a JSON
    // object without the "workbook" member; the bytes of each kept entry's
    // line of a --fallbacks file count against budget (may be null), as
    // the file that holds them later does (unless the list's own output
    // counted them).
    void keepEntries(OutputBudget *budget) {
        keep_ = true;
        keptBudget_ = budget;
    }
    const std::vector<std::string> &kept() const { return kept_; }
    // More fallbacks than the kept entries (only when keeping).
    bool cut() const { return keep_ && counts_.total() > kept_.size(); }
    // The kept entries as lines of a --fallbacks file, each naming the
    // workbook, ended by the cut line when the list was cut.
    std::string keptLines() const;

    const FallbackCounts &counts() const { return counts_; }
    // False once a write to the list's output failed, with its message.
    bool failed() const { return !error_.empty(); }
    const std::string &error() const { return error_; }

private:
    // body: the entry's members after "workbook", without the braces.
    void add(const std::string &body);

    Output *out_;
    std::string input_;
    FallbackCounts counts_;
    std::string error_;
    std::string line_;
    std::string body_;
    bool keep_ = false;
    OutputBudget *keptBudget_ = nullptr;
    std::vector<std::string> kept_;
};

}  // namespace wbrconv

#endif
