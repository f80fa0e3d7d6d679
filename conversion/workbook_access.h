// The reference host as wbr, the C API and the Python batch drive it: the
// reader module and the compound-file helper loaded by path, and workbooks
// opened through hostkit::Workbook's one open sequence and read sheet by
// sheet. Messages are one line without the file name and name no option of
// any front end: each front end says in its own terms how to change what
// a failure's code points at.
#ifndef WBR_CONVERSION_WORKBOOK_ACCESS_H
#define WBR_CONVERSION_WORKBOOK_ACCESS_H

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "hostkit/file_format.h"
#include "hostkit/host_environment.h"
#include "hostkit/reader_module.h"
#include "hostkit/workbook.h"

namespace wbrconv {

class WorkbookAccess {
public:
    // Loads the module (an absolute path is made of a relative one, so that
    // nothing is looked up in library search paths) and notes the helper's
    // path. False with a message when the module cannot be loaded. An empty
    // module path takes the reader core linked into the program, the one face
    // that gives cell values beside the elements (hostkit/reader_core.h); a
    // plugin loaded by path gives the elements alone.
    bool load(const std::string &modulePath, const std::string &oleLibraryPath, std::string &error);
    // Whether the workbooks opened give cell values: the linked core's do.
    bool hasValues() const { return module_ && module_->valueReader(); }

    // Live bytes the reader may hold per workbook; 0 for no limit.
    void setMemoryLimit(std::size_t bytes) { host_.pool().setByteLimit(bytes); }
    // A record stream without its end-of-file record is refused rather than
    // read with a warning.
    void setStrict(bool strict) { options_.strict = strict; }

    // The workbook, its sheets listed and its record stream checked to be
    // whole (hostkit::Workbook::openFile); null with the error (when asked
    // for) and a message without the file name.
    std::unique_ptr<hostkit::Workbook> open(const std::string &path, std::string &message,
                                            hostkit::WorkbookError *error = nullptr);
    // The same for a workbook held in memory.
    std::unique_ptr<hostkit::Workbook> openBytes(std::vector<uint8_t> bytes, std::string &message,
                                                 hostkit::WorkbookError *error = nullptr);
    // The input of a conversion: a path, or "-" for standard input (read
    // once, its bytes shared by every open of it). The file, or standard
    // input when it is a file, is protected from every output from here on.
    std::unique_ptr<hostkit::Workbook> openInput(const std::string &input, std::string &message,
                                                 hostkit::WorkbookError *error = nullptr);

    // What the file at path is, from its bytes (hostkit::identifyFileFormat
    // through this host's compound-file helper).
    hostkit::FormatIdentity identify(const std::string &path, std::string *error) {
        return hostkit::identifyFileFormat(host_, path, error);
    }
    // The same for a conversion's input: "-" is standard input, read once
    // (as openInput reads it).
    hostkit::FormatIdentity identifyInput(const std::string &input, std::string *error);

    // The absolute paths that load() was given, for worker processes; the
    // module's is empty for the linked core.
    const std::string &modulePath() const { return modulePath_; }
    const std::string &oleLibraryPath() const { return host_.oleLibraryPath(); }

private:
    std::string modulePath_;
    std::unique_ptr<hostkit::ReaderModule> module_;
    hostkit::HostEnvironment host_;
    hostkit::OpenOptions options_;
};

// A size such as "64M", "512K", "1G" or "1048576" (K, M, G: powers of
// 1024, an optional "iB" or "B" after them, any case); false when it is not
// one or does not fit.
bool parseByteSize(const std::string &text, std::size_t &bytes);

// Reads sheet `index` to its end, or until onElement returns false; false
// with a message (and the error, when asked for) when the sheet cannot be
// read.
template <typename OnElement>
bool readSheet(hostkit::Workbook &workbook, std::size_t index, const OnElement &onElement,
               std::string &message, hostkit::WorkbookError *error = nullptr) {
    hostkit::WorkbookError failure = hostkit::WorkbookError::None;
    if (workbook.readSheet(index, onElement, &failure, &message)) return true;
    if (error) *error = failure;
    return false;
}

// The sheet that --sheet names: a name matched exactly first, then a 1-based
// number, then a name matched ignoring ASCII case when only one sheet fits.
// -1 with a message when none does.
long findSheet(const hostkit::Workbook &workbook, const std::string &wanted, std::string &message);

}  // namespace wbrconv

#endif
