/*
 * Turns what a user types (paths, sizes, sheet names) into a loaded reader, an open workbook and a
 * sheet index. load comes first: it fills module_ and host_, and the open calls dereference
 * module_ without a check. openInput then sends a file name to open and standard input to
 * openPieces, in both cases registering the input as protected from output before reading it.
 * Failures come back as null, false or -1 with a message for the user.
 */
#include "conversion/workbook_access.h"

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>

#include "conversion/atomic_output.h"
#include "conversion/messages.h"
#include "conversion/standard_input.h"
#include "conversion/text_encoding.h"
#include "conversion/utf8_path.h"
#include "hostkit/reader_core.h"

namespace wbrconv {

namespace {

// The error code overload keeps a path that cannot be resolved from throwing; when the result is
// empty, the text is handed back as it came.
std::string absolutePath(const std::string &path) {
    std::error_code ignored;
    std::filesystem::path absolute = std::filesystem::absolute(utf8Path(path), ignored);
    return absolute.empty() ? path : utf8String(absolute);
}

bool equalIgnoringAsciiCase(const std::string &a, const std::string &b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

}  // namespace

// Reads digits and an optional unit, in either case: "64k", "64KB" and "64KiB" all give 64 << 10 =
// 65536. On false, bytes is left untouched.
bool parseByteSize(const std::string &text, std::size_t &bytes) {
    std::size_t digits = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
    // Nineteen digits are at most 9999999999999999999, below 2^64, so stoull further down cannot
    // throw for range.
    if (digits == 0 || digits > 19) return false;
    std::string unit = text.substr(digits);
    for (char &ch : unit) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    unsigned shift = 0;
    if (!unit.empty() && unit != "b") {
        const char prefix = unit[0];
        // 64 marks an unknown prefix and must be refused before the shifts below, which would be
        // undefined with it. "1.5g" ends here, since its unit starts with the point.
        shift = prefix == 'k' ? 10 : prefix == 'm' ? 20 : prefix == 'g' ? 30 : 64;
        const std::string rest = unit.substr(1);
        if (shift == 64 || !(rest.empty() || rest == "b" || rest == "ib")) return false;
    }
    const unsigned long long value = std::stoull(text.substr(0, digits));
    // Compared before shifting, so that no high bits are lost: with a 64-bit size_t,
    // "17179869184g" is 2^34 against a largest of 2^34 - 1 and is refused.
    const unsigned long long largest = static_cast<unsigned long long>(SIZE_MAX) >> shift;
    if (value > largest) return false;
    bytes = static_cast<std::size_t>(value << shift);
    return true;
}

bool WorkbookAccess::load(const std::string &modulePath, const std::string &oleLibraryPath,
                          std::string &error) {
    if (modulePath.empty()) {
        modulePath_.clear();
        module_ = hostkit::linkedReaderCore();
    } else {
        std::string path = absolutePath(modulePath);
        // Set before the module loads, so after a failed load it names the module that was tried,
        // while module_ is null.
        modulePath_ = path;
        module_ = hostkit::ReaderModule::load(path, &error);
        if (!module_) return false;
    }
    host_.setOleLibraryPath(absolutePath(oleLibraryPath));
    return true;
}

std::unique_ptr<hostkit::Workbook> WorkbookAccess::open(const std::string &path,
                                                        std::string &message,
                                                        hostkit::WorkbookError *error) {
    return hostkit::Workbook::openFile(*module_, host_, path, error, &message, options_);
}

std::unique_ptr<hostkit::Workbook> WorkbookAccess::openBytes(std::vector<uint8_t> bytes,
                                                             std::string &message,
                                                             hostkit::WorkbookError *error) {
    return hostkit::Workbook::openBytes(*module_, host_, std::move(bytes), error, &message,
                                        options_);
}

std::unique_ptr<hostkit::Workbook> WorkbookAccess::openInput(const std::string &input,
                                                             std::string &message,
                                                             hostkit::WorkbookError *error) {
    if (!isStandardInput(input)) {
        // From here on no output may be written over this file.
        protectFromOutput(input);
        return open(input, message, error);
    }
    protectStandardInput();
    std::shared_ptr<const hostkit::BytePieces> bytes = standardInputBytes(message);
    if (!bytes) {
        if (error) *error = hostkit::WorkbookError::CannotOpen;
        return nullptr;
    }
    return hostkit::Workbook::openPieces(*module_, host_, std::move(bytes), error, &message,
                                         options_);
}

// Needs host_ but not module_, and unlike openInput it does not protect the input from output.
hostkit::FormatIdentity WorkbookAccess::identifyInput(const std::string &input,
                                                      std::string *error) {
    if (!isStandardInput(input)) return identify(input, error);
    std::string message;
    std::shared_ptr<const hostkit::BytePieces> bytes = standardInputBytes(message);
    if (!bytes) {
        if (error) *error = message;
        return {};
    }
    hostkit::MemoryStream stream(std::move(bytes));
    return hostkit::identifyFormat(host_, stream.stream());
}

// Tries the exact name, then a 1-based number, then the name ignoring case; a sheet named "2"
// therefore wins over the second sheet. The result is a 0-based index, and message is written only
// when it is -1.
long findSheet(const hostkit::Workbook &workbook, const std::string &wanted, std::string &message) {
    const auto &sheets = workbook.sheets();
    for (std::size_t i = 0; i < sheets.size(); ++i)
        if (utf8From1252(sheets[i].name) == wanted) return static_cast<long>(i);
    // At most nine digits, so stol fits even a 32-bit long. A number out of range, such as "0",
    // goes on to the comparison ignoring case.
    if (!wanted.empty() && wanted.size() < 10 &&
        wanted.find_first_not_of("0123456789") == std::string::npos) {
        long number = std::stol(wanted);
        if (number >= 1 && static_cast<std::size_t>(number) <= sheets.size()) return number - 1;
    }
    long match = -1;
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        if (!equalIgnoringAsciiCase(utf8From1252(sheets[i].name), wanted)) continue;
        if (match >= 0) {
            // -2 stands for an ambiguous name: with "Data" and "DATA", "data" picks neither, and
            // the caller gets -1.
            match = -2;
            break;
        }
        match = static_cast<long>(i);
    }
    if (match >= 0) return match;
    std::vector<std::string> names;
    // Only the first kListedNames names are converted, but the full count is passed on with them.
    for (std::size_t i = 0; i < sheets.size() && i < kListedNames; ++i)
        names.push_back(utf8From1252(sheets[i].name));
    message = "no sheet \"" + wanted + "\"";
    if (match == -2) message += " (several sheets match it ignoring case)";
    message += "; the workbook has " + std::to_string(sheets.size()) +
               (sheets.size() == 1 ? " sheet: " : " sheets: ") +
               shortNameList(names, sheets.size());
    return -1;
}

}  // namespace wbrconv
