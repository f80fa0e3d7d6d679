// The reference host as the Python package drives it: the module loaded once
// per process, one host environment per workbook, and every call into the
// module made under one process-wide lock.
#ifndef WBR_PYTHON_BOOK_H
#define WBR_PYTHON_BOOK_H

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "conversion/workbook_access.h"
#include "hostkit/host_environment.h"
#include "hostkit/reader_module.h"
#include "hostkit/workbook.h"

namespace wbrpy {

// The module keeps module-wide output areas and serves one sheet at a time per
// process, so threads take turns: each open, sheet read and close holds this
// lock from start to end. Callers release the interpreter lock before they
// wait for it and never take the interpreter lock while holding it. A fork
// waits for it too, and holds it while the process is copied.
std::mutex &readerLock();

// Why something could not be done: the error table's name of its code
// (hostkit/error_codes.h: "not-a-workbook", "truncated", ...), by which the
// package chooses its exception class, and a one-line message without the
// file name that names no option of wbr.
struct Failure {
    std::string kind;
    std::string message;
};

// A failure of a workbook's open or read: the code's name, and its message
// with what the package offers to change it (WBR_MEMORY_LIMIT at the memory
// limit, WBR_OLE_LIBRARY for the compound-file helper).
Failure failureOf(hostkit::WorkbookError error, std::string message);

// The reader module, the path of the compound-file helper and the memory
// limit per workbook, shared by every workbook opened through them; and wbr's
// own access to the same module for the batch's conversions.
class Library {
public:
    // Null with *failure set when the module cannot be loaded; an empty
    // module path takes the reader core linked into the package, which gives
    // the cells' values. memoryLimit:
    // the live bytes the reader may hold per workbook, 0 for no limit.
    static std::shared_ptr<Library> load(const std::string &modulePath,
                                         const std::string &oleLibraryPath, std::size_t memoryLimit,
                                         Failure *failure);

    const hostkit::ReaderModule &module() const { return *module_; }
    const std::string &oleLibraryPath() const { return oleLibraryPath_; }
    std::size_t memoryLimit() const { return memoryLimit_; }
    // Use under the reader lock.
    wbrconv::WorkbookAccess &access() { return access_; }

private:
    std::unique_ptr<hostkit::ReaderModule> module_;
    std::string oleLibraryPath_;
    std::size_t memoryLimit_ = 0;
    wbrconv::WorkbookAccess access_;
};

class Book {
public:
    // The workbook opened by hostkit::Workbook's one open sequence, its sheets
    // listed and its record stream checked to be whole; null with *failure
    // set otherwise. strict: a record stream without its end-of-file record
    // is refused rather than read with a warning. Take no lock: this does.
    static std::unique_ptr<Book> openFile(std::shared_ptr<Library> library, const std::string &path,
                                          bool strict, Failure *failure);
    static std::unique_ptr<Book> openBytes(std::shared_ptr<Library> library,
                                           std::vector<uint8_t> bytes, bool strict,
                                           Failure *failure);
    ~Book();  // close()

    const std::vector<hostkit::SheetInfo> &sheets() const { return sheets_; }
    // What the open read past (hostkit::Workbook::warning), or empty.
    const std::string &warning() const { return warning_; }

    // Reads sheet `index` to its end (or until onElement returns false) under
    // the reader lock; onElement must not call into Python. False with
    // *failure set when the book is closed or the sheet cannot be read.
    bool read(std::size_t index, const std::function<bool(const SheetElement &)> &onElement,
              Failure *failure);

    // Inside read's onElement: the value of the cell element at hand; false
    // when the module gives no values (a plugin loaded by path).
    bool cellValue(wbr::CellValue *out) const { return workbook_ && workbook_->cellValue(out); }
    bool hasValues() const { return workbook_ && workbook_->hasValues(); }

    // Runs use on the open workbook under the reader lock (the spreadsheet
    // writers read its sheets themselves); false with *failure set when the
    // book is closed, else use's answer.
    bool withWorkbook(const std::function<bool(hostkit::Workbook &)> &use, Failure *failure);

    // Frees the reader and every byte of the workbook; later reads fail.
    void close();
    bool closed() const { return !workbook_; }

private:
    Book() = default;
    // The open under the reader lock, with the book's own host environment.
    template <typename Open>
    static std::unique_ptr<Book> open(std::shared_ptr<Library> library, const Open &openWorkbook,
                                      Failure *failure);

    std::shared_ptr<Library> library_;
    std::unique_ptr<hostkit::HostEnvironment> host_;
    std::unique_ptr<hostkit::Workbook> workbook_;
    std::vector<hostkit::SheetInfo> sheets_;
    std::string warning_;
};

}  // namespace wbrpy

#endif
