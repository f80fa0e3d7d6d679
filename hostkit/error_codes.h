// The failures of reading a workbook, defined once: each has one code, one
// short name, one status of the C API (wbreader/workbook.h), one exception
// class of the Python package and one message, which a failure that can tell
// more (the system's reason, the record that is cut) gives in its own words
// at the facade. The facade reports the codes; the C API and the Python
// package take their statuses and classes from this table, never from a
// message's words.
#ifndef HOSTKIT_ERROR_CODES_H
#define HOSTKIT_ERROR_CODES_H

#include <cstddef>
#include <string>

namespace hostkit {

enum class WorkbookError {
    None,
    CannotOpen,           // the file cannot be opened or read
    NotAWorkbook,         // neither a workbook record stream nor a readable compound file
    NoWorkbookStream,     // a compound file without "PerfectOffice_MAIN" or "NOVELL_MAIN"
    OutOfMemory,          // the host pool refused an allocation
    CannotOpenSheet,      // no such sheet, or the module could not open it
    NoReader,             // the reader module or the compound-file helper cannot be loaded
    Truncated,            // the record stream stops inside a record
    ReadBudget,           // reading the workbook took more stream calls or bytes than its budget
    LaterFormat,          // a compound file whose workbook stream has a later version's name
    DamagedCompoundFile,  // a compound file whose tables or workbook stream cannot be read
    UnsupportedFormat,    // a DOS-era Quattro Pro or a Lotus 1-2-3 file
    Argument,             // a caller's mistake: a null pointer, a number out of range
    Busy,                 // another sheet of the workbook is open
};

struct ErrorEntry {
    WorkbookError code;
    const char *name;         // "not-a-workbook": logs, wbr_status_name, Python's `kind`
    int status;               // the C API's wbr_status
    const char *pythonClass;  // the exception class; "" where Python never raises it
    const char *message;      // the message of the failure that tells nothing more
};

// Every failure, None first.
const ErrorEntry *errorTable(std::size_t *count);
const ErrorEntry &errorEntry(WorkbookError error);
// The entry of a C API status; null for one that is not an error's.
const ErrorEntry *errorEntryOfStatus(int status);

// A short name of the error, such as "not-a-workbook", for logs and tests.
const char *workbookErrorName(WorkbookError error);

// The message of a refusal by the pool's limit (an OutOfMemory one) for a
// limit of `bytes`, and whether a message (one with the file and the sheet
// before it too) tells of one: the front ends add how to raise the limit in
// their own terms.
std::string memoryLimitMessage(std::size_t bytes);
bool isMemoryLimitMessage(const std::string &message);

}  // namespace hostkit

#endif
