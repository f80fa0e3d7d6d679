/*
 * Keeps the failures of reading in one constant table and answers lookups by code or by status
 * with a linear scan of it. The table is static, so the pointers and references handed out stay
 * valid for the whole run. The memory-limit message is built and recognised from one shared
 * opening phrase, which keeps those two functions in step when the wording changes.
 */
#include "hostkit/error_codes.h"

#include "wbreader/workbook.h"

namespace hostkit {

namespace {

// None must stay first: errorEntry falls back to row 0, and callers of errorTable are promised
// that order. If two rows shared a status, the lookup by status would find the earlier one.
constexpr ErrorEntry kErrors[] = {
    {WorkbookError::None, "ok", WBR_OK, "", ""},
    {WorkbookError::Argument, "argument", WBR_ERROR_ARGUMENT, "",
     "a null pointer or a number out of range"},
    {WorkbookError::CannotOpen, "cannot-open", WBR_ERROR_CANNOT_OPEN, "CannotOpenError",
     "cannot open the file"},
    {WorkbookError::NotAWorkbook, "not-a-workbook", WBR_ERROR_NOT_A_WORKBOOK, "NotAWorkbookError",
     "not a Quattro Pro workbook"},
    {WorkbookError::Truncated, "truncated", WBR_ERROR_TRUNCATED, "TruncatedError", "truncated"},
    {WorkbookError::NoWorkbookStream, "no-workbook-stream", WBR_ERROR_NO_WORKBOOK_STREAM,
     "NoWorkbookStreamError", "a compound file without a workbook stream"},
    {WorkbookError::OutOfMemory, "out-of-memory", WBR_ERROR_NO_MEMORY, "OutOfMemoryError",
     "out of memory"},
    {WorkbookError::CannotOpenSheet, "cannot-open-sheet", WBR_ERROR_CANNOT_OPEN_SHEET, "SheetError",
     "cannot open the sheet"},
    {WorkbookError::Busy, "busy", WBR_ERROR_BUSY, "", "another sheet of the workbook is open"},
    {WorkbookError::NoReader, "no-reader", WBR_ERROR_NO_READER, "LibraryError",
     "the reader module or the compound-file helper cannot be loaded"},
    {WorkbookError::ReadBudget, "read-budget", WBR_ERROR_READ_BUDGET, "ReadBudgetError",
     "the workbook used up its read budget"},
    {WorkbookError::LaterFormat, "later-format", WBR_ERROR_LATER_FORMAT, "LaterFormatError",
     "a workbook of a later format version, which this reader does not read"},
    {WorkbookError::DamagedCompoundFile, "damaged-compound-file", WBR_ERROR_DAMAGED_COMPOUND_FILE,
     "DamagedCompoundFileError", "a damaged compound file"},
    {WorkbookError::UnsupportedFormat, "unsupported-format", WBR_ERROR_UNSUPPORTED_FORMAT,
     "UnsupportedFormatError", "a file of a format this reader does not read"},
};

constexpr char kMemoryLimitStart[] = "the memory limit of ";

// Picks the largest unit that divides the count exactly, so nothing is rounded: 3145728 gives "3
// MiB", 1572864 gives "1536 KiB" and 1500 gives "1500 bytes".
std::string byteCountText(std::size_t bytes) {
    constexpr std::size_t kMebi = std::size_t{1} << 20, kKibi = std::size_t{1} << 10;
    // Zero divides evenly by both units; the size tests are what send it on to "0 bytes".
    if (bytes >= kMebi && bytes % kMebi == 0) return std::to_string(bytes / kMebi) + " MiB";
    if (bytes >= kKibi && bytes % kKibi == 0) return std::to_string(bytes / kKibi) + " KiB";
    return std::to_string(bytes) + " bytes";
}

}  // namespace

const ErrorEntry *errorTable(std::size_t *count) {
    *count = sizeof kErrors / sizeof kErrors[0];
    return kErrors;
}

const ErrorEntry &errorEntry(WorkbookError error) {
    for (const ErrorEntry &entry : kErrors)
        if (entry.code == error) return entry;
    return kErrors[0];  // every code has its entry (checked by the tests)
}

// WBR_OK has a row too, so it yields the None entry and not null.
const ErrorEntry *errorEntryOfStatus(int status) {
    for (const ErrorEntry &entry : kErrors)
        if (entry.status == status) return &entry;
    return nullptr;
}

const char *workbookErrorName(WorkbookError error) { return errorEntry(error).name; }

std::string memoryLimitMessage(std::size_t bytes) {
    return kMemoryLimitStart + byteCountText(bytes) + " was reached";
}

bool isMemoryLimitMessage(const std::string &message) {
    // Searched for anywhere in the text, since a file and a sheet may be named before the phrase.
    return message.find(kMemoryLimitStart) != std::string::npos;
}

}  // namespace hostkit
