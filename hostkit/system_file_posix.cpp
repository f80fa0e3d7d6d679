#include "hostkit/system_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace hostkit {

FileKind fileKindAt(const std::string &path, uint64_t *size, std::string *error) {
    struct stat info;
    if (::stat(path.c_str(), &info) != 0) {
        if (error) *error = std::strerror(errno);
        return FileKind::Unknown;
    }
    if (size) *size = static_cast<uint64_t>(info.st_size);
    if (S_ISDIR(info.st_mode)) return FileKind::Directory;
    return S_ISREG(info.st_mode) ? FileKind::Regular : FileKind::Other;
}

SystemFile SystemFile::openForReading(const std::string &path, uint64_t largest,
                                      std::string *error) {
    SystemFile file;
    // Without O_NONBLOCK the open of a FIFO waits for a writer, for ever if
    // none comes; with it the open returns and the check below refuses it.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (error) *error = std::strerror(errno);
        return file;
    }
    struct stat info;
    if (fstat(fd, &info) != 0) {
        if (error) *error = std::strerror(errno);
        ::close(fd);
        return file;
    }
    // Opening a directory read-only succeeds on POSIX; reading it does not.
    const char *refusal = nullptr;
    if (S_ISDIR(info.st_mode))
        refusal = std::strerror(EISDIR);
    else if (!S_ISREG(info.st_mode))
        refusal = "not a regular file";
    else if (static_cast<uint64_t>(info.st_size) > largest)
        refusal = std::strerror(EFBIG);
    if (refusal) {
        if (error) *error = refusal;
        ::close(fd);
        return file;
    }
    // Reads of a regular file never wait; the flag goes all the same.
    int flags = fcntl(fd, F_GETFL);
    if (flags != -1) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    file.handle_ = fd;
    file.size_ = static_cast<uint64_t>(info.st_size);
    return file;
}

SystemFile &SystemFile::operator=(SystemFile &&other) noexcept {
    if (this != &other) {
        if (isOpen()) ::close(static_cast<int>(handle_));
        handle_ = other.handle_;
        size_ = other.size_;
        other.handle_ = kClosed;
    }
    return *this;
}

SystemFile::~SystemFile() {
    if (isOpen()) ::close(static_cast<int>(handle_));
}

long SystemFile::readAt(uint64_t offset, void *out, std::size_t count, int *error) {
    for (;;) {
        ssize_t got = pread(static_cast<int>(handle_), out, count, static_cast<off_t>(offset));
        if (got >= 0) return static_cast<long>(got);
        if (errno == EINTR) continue;
        *error = errno;
        return -1;
    }
}

std::string SystemFile::errorText(int error) { return std::strerror(error); }

}  // namespace hostkit
