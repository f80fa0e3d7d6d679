/*
 * Reads a file descriptor to its end into equal pieces, refusing input above a limit. For standard
 * input the first call does the reading, and its bytes or its failure message are kept for later
 * calls.
 */
#include "conversion/standard_input.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

namespace wbrconv {

namespace {

// Rounded down to whole mebibytes: 512 << 20 gives "512 MiB".
std::string mebibytes(std::size_t bytes) { return std::to_string(bytes >> 20) + " MiB"; }

}  // namespace

std::string inputName(const std::string &path) {
    return isStandardInput(path) ? "standard input" : path;
}

bool readAllInput(int fd, std::size_t limit, std::size_t piece, hostkit::BytePieces &pieces,
                  std::string &message) {
    pieces.clear();
    std::string tooLarge =
        "more than " + mebibytes(limit) + " arrived; give the workbook as a file";
    // Drops the pieces read so far, so that a failure leaves no partial workbook.
    auto failed = [&](std::string why) {
        pieces.clear();
        pieces.shrink_to_fit();
        message = std::move(why);
        return false;
    };
    try {
        // A file on standard input tells its size: larger ones are not read.
        struct stat info;
        // A pipe has no such size; for it the running total below enforces the limit.
        if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
            static_cast<uint64_t>(info.st_size) > limit)
            return failed(tooLarge);
        std::size_t total = 0;
        for (;;) {
            if (pieces.empty() || pieces.back().size() == piece) {
                pieces.emplace_back();
                pieces.back().reserve(piece);
            }
            std::vector<uint8_t> &last = pieces.back();
            std::size_t used = last.size();
            last.resize(piece);
            // For a piece size above 0, used is below piece here, so a result of 0 means the end
            // of the input, not a full buffer.
            ssize_t got = ::read(fd, last.data() + used, piece - used);
            if (got < 0) {
                last.resize(used);
                if (errno == EINTR) continue;
                return failed(std::string("cannot read: ") + std::strerror(errno));
            }
            last.resize(used + static_cast<std::size_t>(got));
            total += static_cast<std::size_t>(got);
            if (total > limit) return failed(tooLarge);
            if (got == 0) {
                // Input that ends on a piece boundary leaves an empty piece: with pieces of 4, 8
                // bytes open a third, dropped here.
                if (last.empty()) pieces.pop_back();
                if (!pieces.empty()) pieces.back().shrink_to_fit();
                return true;
            }
        }
    } catch (const std::bad_alloc &) {
        return failed("out of memory reading it");
    }
}

std::shared_ptr<const hostkit::BytePieces> standardInputBytes(std::string &message) {
    static std::shared_ptr<const hostkit::BytePieces> bytes;
    static bool read = false;
    static std::string failure;
    if (!read) {
        // Set before reading, so that a failure is not retried: bytes already taken from a pipe
        // cannot be read again.
        read = true;
        auto pieces = std::make_shared<hostkit::BytePieces>();
        if (readAllInput(STDIN_FILENO, kStandardInputLimit, kStandardInputPiece, *pieces, failure))
            bytes = std::move(pieces);
    }
    if (!bytes) message = failure;
    return bytes;
}

}  // namespace wbrconv
