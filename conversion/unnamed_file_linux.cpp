// Linux: O_TMPFILE in the target's folder, named by linkat through
// /proc/self/fd once complete.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "conversion/unnamed_file.h"

namespace wbrconv {

namespace {

std::string procPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

bool linkTo(int fd, const std::string &name) {
    return linkat(AT_FDCWD, procPath(fd).c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

}  // namespace

int openUnnamedFile(const std::string &folder) {
#ifdef O_TMPFILE
    int fd;
    do {
        fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return -1;
    // Naming it later goes through /proc; without it the file could never
    // be kept.
    if (::access(procPath(fd).c_str(), F_OK) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
#else
    (void)folder;
    return -1;
#endif
}

bool nameUnnamedFile(int fd, const std::string &destination, std::string &reason) {
    if (linkTo(fd, destination)) return true;
    if (errno != EEXIST) {
        reason = std::strerror(errno);
        return false;
    }
    // Something is there: a name of its own beside it, renamed over it, so
    // that the target is replaced whole. The name lives for one rename.
    std::filesystem::path folder = std::filesystem::path(destination).parent_path();
    if (folder.empty()) folder = ".";
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 64; ++attempt) {
        std::string beside = (folder / (".wbr-partial-" + std::to_string(getpid()) + "-" +
                                        std::to_string(++counter)))
                                 .string();
        if (!linkTo(fd, beside)) {
            if (errno == EEXIST) continue;
            reason = std::strerror(errno);
            return false;
        }
        if (std::rename(beside.c_str(), destination.c_str()) == 0) return true;
        reason = std::strerror(errno);
        ::unlink(beside.c_str());
        return false;
    }
    reason = std::strerror(EEXIST);
    return false;
}

}  // namespace wbrconv
