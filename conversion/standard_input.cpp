#include "conversion/standard_input.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

namespace wbrconv {

namespace {

constexpr std::size_t kReadPiece = std::size_t{1} << 16;

std::string mebibytes(std::size_t bytes) { return std::to_string(bytes >> 20) + " MiB"; }

}  // namespace

std::string inputName(const std::string &path) {
    return isStandardInput(path) ? "standard input" : path;
}

bool readAllInput(int fd, std::size_t limit, std::vector<uint8_t> &bytes, std::string &message) {
    bytes.clear();
    std::string tooLarge =
        "more than " + mebibytes(limit) + " arrived; give the workbook as a file";
    try {
        // A file on standard input tells its size; a pipe is read in pieces.
        struct stat info;
        if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
            if (static_cast<uint64_t>(info.st_size) > limit) {
                message = tooLarge;
                return false;
            }
            bytes.reserve(static_cast<std::size_t>(info.st_size));
        }
        for (;;) {
            std::size_t used = bytes.size();
            if (used > limit) {
                message = tooLarge;
                bytes.clear();
                return false;
            }
            bytes.resize(used + kReadPiece);
            ssize_t got = ::read(fd, bytes.data() + used, kReadPiece);
            if (got < 0 && errno == EINTR) {
                bytes.resize(used);
                continue;
            }
            if (got < 0) {
                message = std::string("cannot read: ") + std::strerror(errno);
                bytes.clear();
                return false;
            }
            bytes.resize(used + static_cast<std::size_t>(got));
            if (got == 0) return true;
        }
    } catch (const std::bad_alloc &) {
        bytes.clear();
        bytes.shrink_to_fit();
        message = "out of memory reading it";
        return false;
    }
}

const std::vector<uint8_t> *standardInputBytes(std::string &message) {
    static std::vector<uint8_t> bytes;
    static bool read = false;
    static std::string failure;
    if (!read) {
        read = true;
        if (!readAllInput(STDIN_FILENO, kStandardInputLimit, bytes, failure)) bytes.clear();
    }
    if (!failure.empty()) {
        message = failure;
        return nullptr;
    }
    return &bytes;
}

}  // namespace wbrconv
