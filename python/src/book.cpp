#include "book.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "hostkit/fork_guard.h"
#include "hostkit/memory_stream.h"
#include "hostkit/reader_core.h"
#include "hostkit/record_stream_check.h"

namespace wbrpy {

namespace {

std::string absolutePath(const std::string &path) {
    if (path.empty()) return path;
    std::error_code ignored;
    std::filesystem::path absolute = std::filesystem::absolute(path, ignored);
    return absolute.empty() ? path : absolute.string();
}

bool startsWith(const std::string &text, const char *prefix) {
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

void fail(Failure *failure, std::string kind, std::string message) {
    if (kind == "out-of-memory" && startsWith(message, "the memory limit"))
        message += " (raise it with WBR_MEMORY_LIMIT)";
    failure->kind = std::move(kind);
    failure->message = std::move(message);
}

}  // namespace

std::mutex &readerLock() {
    static std::mutex lock;
    // A fork (os.fork, multiprocessing) waits for the read at hand, so that
    // the child does not start with the lock held by a thread it lacks.
    static const bool heldAcrossFork = (hostkit::holdAcrossFork(lock), true);
    (void)heldAcrossFork;
    return lock;
}

std::string failureKind(hostkit::WorkbookError error, const std::string &message) {
    using hostkit::WorkbookError;
    switch (error) {
        case WorkbookError::CannotOpen: return "cannot-open";
        case WorkbookError::OutOfMemory: return "out-of-memory";
        case WorkbookError::NoCompoundHelper: return "no-compound-helper";
        case WorkbookError::NoWorkbookStream: return "no-workbook-stream";
        case WorkbookError::CannotOpenSheet: return "cannot-open-sheet";
        case WorkbookError::Truncated: return "truncated";
        case WorkbookError::ReadBudget: return "read-budget";
        case WorkbookError::LaterFormat: return "later-format";
        default: break;
    }
    // The record-stream check and the compound-file probe tell these apart by
    // their messages only.
    if (startsWith(message, "truncated")) return "truncated";
    if (startsWith(message, "a damaged compound file")) return "damaged-compound-file";
    if (startsWith(message, "a compound file without")) return "no-workbook-stream";
    if (startsWith(message, "cannot open") || startsWith(message, "cannot read"))
        return "cannot-open";
    if (startsWith(message, "the compound-file helper")) return "no-compound-helper";
    return "not-a-workbook";
}

std::shared_ptr<Library> Library::load(const std::string &modulePath,
                                       const std::string &oleLibraryPath, std::size_t memoryLimit,
                                       Failure *failure) {
    auto library = std::make_shared<Library>();
    std::string error;
    std::lock_guard<std::mutex> lock(readerLock());
    library->module_ = modulePath.empty()
                           ? hostkit::linkedReaderCore()
                           : hostkit::ReaderModule::load(absolutePath(modulePath), &error);
    if (!library->module_) {
        fail(failure, "no-module", error + " (set WBR_MODULE)");
        return nullptr;
    }
    library->oleLibraryPath_ = absolutePath(oleLibraryPath);
    library->memoryLimit_ = memoryLimit;
    if (!library->access_.load(modulePath, oleLibraryPath, error)) {
        fail(failure, "no-module", error + " (set WBR_MODULE)");
        return nullptr;
    }
    library->access_.setMemoryLimit(memoryLimit);
    return library;
}

Book::~Book() { close(); }

void Book::close() {
    std::lock_guard<std::mutex> lock(readerLock());
    workbook_.reset();
    host_.reset();
}

bool Book::finishOpen(hostkit::WorkbookError error, std::string message,
                      const std::function<std::string(hostkit::WorkbookError *)> &check,
                      Failure *failure) {
    if (!workbook_) {
        if (error == hostkit::WorkbookError::NoCompoundHelper) message += " (set WBR_OLE_LIBRARY)";
        fail(failure, failureKind(error, message), message);
        host_.reset();
        return false;
    }
    error = hostkit::WorkbookError::NotAWorkbook;
    message = check(&error);
    if (!message.empty()) {
        fail(failure, failureKind(error, message), message);
        workbook_.reset();
        host_.reset();
        return false;
    }
    sheets_ = workbook_->sheets();
    return true;
}

std::unique_ptr<Book> Book::openFile(std::shared_ptr<Library> library, const std::string &path,
                                     Failure *failure) {
    // The same checks, in the same order and words, as wbr's.
    struct stat info;
    if (::stat(path.c_str(), &info) != 0) {
        fail(failure, "cannot-open", std::string("cannot open the file: ") + std::strerror(errno));
        return nullptr;
    }
    if (S_ISDIR(info.st_mode)) {
        fail(failure, "cannot-open", "cannot open the file: it is a directory");
        return nullptr;
    }
    if (S_ISREG(info.st_mode) && info.st_size == 0) {
        fail(failure, "not-a-workbook", "not a Quattro Pro workbook: the file is empty");
        return nullptr;
    }
    std::unique_ptr<Book> book(new Book());
    book->library_ = std::move(library);
    std::lock_guard<std::mutex> lock(readerLock());
    book->host_ = std::make_unique<hostkit::HostEnvironment>();
    book->host_->setOleLibraryPath(book->library_->oleLibraryPath());
    book->host_->pool().setByteLimit(book->library_->memoryLimit());
    hostkit::WorkbookError error = hostkit::WorkbookError::None;
    std::string message;
    book->workbook_ =
        hostkit::Workbook::openFile(book->library_->module(), *book->host_, path, &error, &message);
    Book &opened = *book;
    auto check = [&](hostkit::WorkbookError *why) {
        return hostkit::workbookFileProblem(*opened.host_, path, why);
    };
    if (!book->finishOpen(error, std::move(message), check, failure)) return nullptr;
    return book;
}

std::unique_ptr<Book> Book::openBytes(std::shared_ptr<Library> library, std::vector<uint8_t> bytes,
                                      Failure *failure) {
    if (bytes.empty()) {
        fail(failure, "not-a-workbook", "not a Quattro Pro workbook: the file is empty");
        return nullptr;
    }
    std::unique_ptr<Book> book(new Book());
    book->library_ = std::move(library);
    // The check reads the bytes again after the reader has listed the sheets.
    std::vector<uint8_t> checkCopy(bytes);
    std::lock_guard<std::mutex> lock(readerLock());
    book->host_ = std::make_unique<hostkit::HostEnvironment>();
    book->host_->setOleLibraryPath(book->library_->oleLibraryPath());
    book->host_->pool().setByteLimit(book->library_->memoryLimit());
    hostkit::WorkbookError error = hostkit::WorkbookError::None;
    std::string message;
    book->workbook_ = hostkit::Workbook::openBytes(book->library_->module(), *book->host_,
                                                   std::move(bytes), &error, &message);
    Book &opened = *book;
    auto checkBytes = [&](hostkit::WorkbookError *why) {
        return hostkit::workbookBytesProblem(*opened.host_, std::move(checkCopy), why);
    };
    if (!book->finishOpen(error, std::move(message), checkBytes, failure)) return nullptr;
    return book;
}

bool Book::read(std::size_t index, const std::function<bool(const SheetElement &)> &onElement,
                Failure *failure) {
    std::lock_guard<std::mutex> lock(readerLock());
    if (!workbook_) {
        fail(failure, "closed", "the workbook is closed");
        return false;
    }
    hostkit::WorkbookError error = hostkit::WorkbookError::None;
    std::string message;
    if (workbook_->readSheet(index, onElement, &error, &message)) return true;
    fail(failure, failureKind(error, message), message);
    return false;
}

}  // namespace wbrpy
