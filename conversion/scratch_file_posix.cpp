/*
 * Makes a temporary file with POSIX calls, gives out a path to it and copies its contents to an
 * Output. open prefers an unnamed file reached through its descriptor and falls back to mkstemp;
 * fd_, path_ and named_ record the outcome, and the destructor cleans up from them. open has to
 * succeed before copyTo is called.
 */
#include "conversion/scratch_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "conversion/unnamed_file.h"

namespace wbrconv {

namespace {

std::string temporaryFolder() {
    const char *folder = std::getenv("TMPDIR");
    return folder && *folder ? folder : "/tmp";
}

}  // namespace

ScratchFile::~ScratchFile() {
    if (fd_ >= 0) ::close(fd_);
    if (named_) ::unlink(path_.c_str());
}

bool ScratchFile::open(std::string &error) {
    const std::string folder = temporaryFolder();
    fd_ = openUnnamedFile(folder);
    if (fd_ >= 0) {
        // fd_ has to stay open while the path is in use, as an unnamed file is gone once its last
        // descriptor closes. named_ stays false, so the destructor unlinks nothing.
        path_ = "/proc/self/fd/" + std::to_string(fd_);
        return true;
    }
    std::string pattern = folder + "/wbr-scratch-XXXXXX";
    // mkstemp replaces the X's in pattern's own buffer, which then holds the real name.
    fd_ = mkstemp(pattern.data());
    if (fd_ < 0) {
        error = "cannot make a temporary file in " + folder + ": " + std::strerror(errno);
        return false;
    }
    path_ = pattern;
    named_ = true;
    return true;
}

bool ScratchFile::copyTo(Output &output, std::string &error) const {
    int fd;
    do {
        // Opening by path again gives a separate read offset that starts at 0, wherever fd_
        // stands.
        fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        error = "cannot read the temporary file: " + std::string(std::strerror(errno));
        return false;
    }
    std::vector<char> buffer(1 << 16);
    for (;;) {
        ssize_t got = ::read(fd, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            error = "cannot read the temporary file: " + std::string(std::strerror(errno));
            ::close(fd);
            return false;
        }
        if (got == 0) break;
        if (!output.write(std::string_view(buffer.data(), static_cast<std::size_t>(got)), error)) {
            ::close(fd);
            return false;
        }
    }
    ::close(fd);
    return true;
}

}  // namespace wbrconv
