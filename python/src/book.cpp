/*
 * Opens workbooks through hostkit and reads their sheets, with loading, opening, reading and
 * closing done under the mutex from readerLock. Library::load prepares what books share; openFile
 * and openBytes each hand a lambda to the common open, which builds a host environment, opens the
 * workbook in it and keeps the sheet list and warning in the Book. Once close has run, read and
 * withWorkbook fail, while sheets and warning still answer from the Book's own members.
 */
#include "book.h"

#include <filesystem>

#include "hostkit/fork_guard.h"
#include "hostkit/reader_core.h"

namespace wbrpy {

namespace {

// An empty path stays empty, since load takes an empty module path as the linked reader core. The
// error_code overload reports failure as an empty path, and the path as given is then returned.
std::string absolutePath(const std::string &path) {
    if (path.empty()) return path;
    std::error_code ignored;
    std::filesystem::path absolute = std::filesystem::absolute(path, ignored);
    return absolute.empty() ? path : absolute.string();
}

void fail(Failure *failure, hostkit::WorkbookError error, std::string message) {
    *failure = failureOf(error, std::move(message));
}

// The reader module cannot be loaded: what WBR_MODULE changes.
void failToLoad(Failure *failure, const std::string &message) {
    *failure = {hostkit::workbookErrorName(hostkit::WorkbookError::NoReader),
                message + " (set WBR_MODULE)"};
}

}  // namespace

Failure failureOf(hostkit::WorkbookError error, std::string message) {
    // The tests look at the message before it is moved into the result; codes other than these two
    // pass with their message unchanged.
    if (error == hostkit::WorkbookError::OutOfMemory && hostkit::isMemoryLimitMessage(message))
        message += " (raise it with WBR_MEMORY_LIMIT)";
    else if (error == hostkit::WorkbookError::NoReader)  // the module is loaded: the helper
        message += " (set WBR_OLE_LIBRARY)";
    return {hostkit::workbookErrorName(error), std::move(message)};
}

std::mutex &readerLock() {
    // Function-local statics are set up once, on the first call, even when threads race for it;
    // the comma expression registers the mutex for forks within that same step.
    static std::mutex lock;
    // A fork (os.fork, multiprocessing) waits for the read at hand, so that
    // the child does not start with the lock held by a thread it lacks.
    static const bool heldAcrossFork = (hostkit::holdAcrossFork(lock), true);
    (void)heldAcrossFork;
    return lock;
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
        failToLoad(failure, error);
        return nullptr;
    }
    // Kept absolute, so a later change of working directory does not alter which helper the books
    // opened afterwards are given.
    library->oleLibraryPath_ = absolutePath(oleLibraryPath);
    library->memoryLimit_ = memoryLimit;
    if (!library->access_.load(modulePath, oleLibraryPath, error)) {
        failToLoad(failure, error);
        return nullptr;
    }
    // The limit goes two ways: memoryLimit_ reaches the pool of each Book's host in open, and this
    // call covers conversions that run through access_.
    library->access_.setMemoryLimit(memoryLimit);
    return library;
}

Book::~Book() { close(); }

void Book::close() {
    std::lock_guard<std::mutex> lock(readerLock());
    // The workbook was opened on *host_, so it goes before the host. A second close finds both
    // pointers null and does nothing, which lets the destructor follow an explicit close.
    workbook_.reset();
    host_.reset();
}

template <typename Open>
std::unique_ptr<Book> Book::open(std::shared_ptr<Library> library, const Open &openWorkbook,
                                 Failure *failure) {
    // The book must be declared before the lock. On a null return locals are destroyed in reverse
    // order, so the mutex is free again when ~Book calls close, which locks it; the other order
    // would deadlock.
    std::unique_ptr<Book> book(new Book());
    book->library_ = std::move(library);
    std::lock_guard<std::mutex> lock(readerLock());
    book->host_ = std::make_unique<hostkit::HostEnvironment>();
    // The helper path and byte limit are set before openWorkbook runs, so that they already apply
    // to the open itself.
    book->host_->setOleLibraryPath(book->library_->oleLibraryPath());
    book->host_->pool().setByteLimit(book->library_->memoryLimit());
    hostkit::WorkbookError error = hostkit::WorkbookError::None;
    std::string message;
    book->workbook_ = openWorkbook(*book->host_, &error, &message);
    if (!book->workbook_) {
        fail(failure, error, std::move(message));
        book->host_.reset();
        return nullptr;
    }
    book->sheets_ = book->workbook_->sheets();
    book->warning_ = book->workbook_->warning();
    return book;
}

std::unique_ptr<Book> Book::openFile(std::shared_ptr<Library> library, const std::string &path,
                                     bool strict, Failure *failure) {
    // Taken before library is moved from. The reference stays good because the Library lives on in
    // open's parameter and then in book->library_.
    const hostkit::ReaderModule &module = library->module();
    return open(
        std::move(library),
        [&](hostkit::HostEnvironment &host, hostkit::WorkbookError *error, std::string *message) {
            return hostkit::Workbook::openFile(module, host, path, error, message,
                                               hostkit::OpenOptions{strict});
        },
        failure);
}

std::unique_ptr<Book> Book::openBytes(std::shared_ptr<Library> library, std::vector<uint8_t> bytes,
                                      bool strict, Failure *failure) {
    const hostkit::ReaderModule &module = library->module();
    return open(
        std::move(library),
        [&](hostkit::HostEnvironment &host, hostkit::WorkbookError *error, std::string *message) {
            // The bytes are moved out of the captured parameter, so this lambda can serve one call
            // only, which is what open makes.
            return hostkit::Workbook::openBytes(module, host, std::move(bytes), error, message,
                                                hostkit::OpenOptions{strict});
        },
        failure);
}

// The lock is held while onElement runs and is not recursive, so onElement must not call read,
// withWorkbook, close or an open; cellValue takes no lock and can be used there.
bool Book::read(std::size_t index, const std::function<bool(const SheetElement &)> &onElement,
                Failure *failure) {
    std::lock_guard<std::mutex> lock(readerLock());
    if (!workbook_) {
        fail(failure, hostkit::WorkbookError::CannotOpenSheet, "the workbook is closed");
        return false;
    }
    hostkit::WorkbookError error = hostkit::WorkbookError::None;
    std::string message;
    if (workbook_->readSheet(index, onElement, &error, &message)) return true;
    fail(failure, error, std::move(message));
    return false;
}

bool Book::withWorkbook(const std::function<bool(hostkit::Workbook &)> &use, Failure *failure) {
    std::lock_guard<std::mutex> lock(readerLock());
    if (!workbook_) {
        fail(failure, hostkit::WorkbookError::CannotOpenSheet, "the workbook is closed");
        return false;
    }
    // When use answers false, *failure is left untouched, so use has to report its own reason, as
    // convertBook does.
    return use(*workbook_);
}

}  // namespace wbrpy
