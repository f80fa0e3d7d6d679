#include "conversion/atomic_output.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "conversion/descriptor_io.h"
#include "conversion/unnamed_file.h"

namespace wbrconv {

namespace {

// The temporary file being written, so that an interrupt does not leave it
// behind. One output file is written at a time.
char pendingTemp[4096];
volatile sig_atomic_t pendingSet = 0;

void removePendingAndExit(int signalNumber) {
    if (pendingSet) unlink(pendingTemp);
    signal(signalNumber, SIG_DFL);
    raise(signalNumber);
}

// The signals whose default action ends the process, other than those a
// program's own faults raise. A signal that the process was started with
// ignored stays ignored. A file-size limit makes writes fail with EFBIG
// instead of ending the process, so that it is reported like any failed
// write.
void installHandlers() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    for (int signalNumber : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2,
                             SIGXCPU, SIGVTALRM, SIGPROF}) {
        struct sigaction current;
        if (sigaction(signalNumber, nullptr, &current) != 0 || current.sa_handler == SIG_IGN)
            continue;
        signal(signalNumber, removePendingAndExit);
    }
    signal(SIGXFSZ, SIG_IGN);
}

void watchTemp(const std::string &path) {
    installHandlers();
    if (path.size() >= sizeof pendingTemp) return;
    pendingSet = 0;
    std::memcpy(pendingTemp, path.c_str(), path.size() + 1);
    pendingSet = 1;
}

void unwatchTemp() { pendingSet = 0; }

mode_t newFileMode() {
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

}  // namespace

namespace {
bool namedFilesOnly = false;
}  // namespace

void AtomicFile::useNamedFilesOnly(bool namedOnly) { namedFilesOnly = namedOnly; }

AtomicFile::~AtomicFile() { discard(); }

bool AtomicFile::open(const std::string &target, std::string &error) {
    discard();
    target_ = target;
    error = protectedTargetProblem(target);
    if (!error.empty()) return false;
    struct stat existing;
    if (::stat(target.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode)) {
        // Renaming over a device or a FIFO would replace it with a file.
        error =
            target + (S_ISDIR(existing.st_mode) ? ": is a directory" : ": is not a regular file");
        return false;
    }
    // Through a symbolic link the file it leads to is replaced and the link
    // stays, as a shell redirection writes there too; replacing the link
    // itself would put a file where links such as /dev/stdout belong. A link
    // that leads nowhere is replaced.
    destination_ = target;
    struct stat link;
    if (::lstat(target.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        if (char *resolved = realpath(target.c_str(), nullptr)) {
            destination_ = resolved;
            std::free(resolved);
        }
    }
    std::filesystem::path path(destination_);
    std::filesystem::path folder = path.parent_path();
    if (folder.empty()) folder = ".";
    installHandlers();
    fd_ = namedFilesOnly ? -1 : openUnnamedFile(folder.string());
    if (fd_ >= 0) return true;
    std::string pattern = (folder / ".wbr-partial-XXXXXX").string();
    int fd = mkstemp(pattern.data());
    if (fd < 0) {
        error = "cannot write into " + folder.string() + ": " + systemReason(errno);
        return false;
    }
    fd_ = fd;
    tempPath_ = pattern;
    watchTemp(tempPath_);
    return true;
}

bool AtomicFile::commit(std::string &error) {
    if (fd_ < 0) {
        error = "cannot write " + target_ + ": not open";
        return false;
    }
    if (!flush(error)) return false;
    struct stat existing;
    bool exists = ::stat(destination_.c_str(), &existing) == 0;
    if (exists && !S_ISREG(existing.st_mode)) {
        error = "cannot replace " + target_ + ": it is no longer a regular file";
        return false;
    }
    mode_t mode = exists ? (existing.st_mode & 07777) : newFileMode();
    if (fchmod(fd_, mode) != 0 || fsync(fd_) != 0) {
        error = "cannot write " + target_ + ": " + systemReason(errno);
        return false;
    }
    int fd = fd_;
    fd_ = -1;
    if (tempPath_.empty()) {
        std::string reason;
        if (!nameUnnamedFile(fd, destination_, reason)) {
            ::close(fd);
            error = "cannot replace " + target_ + ": " + reason;
            return false;
        }
        ::close(fd);
        return true;
    }
    if (::close(fd) != 0) {
        error = "cannot write " + target_ + ": " + systemReason(errno);
        return false;
    }
    if (std::rename(tempPath_.c_str(), destination_.c_str()) != 0) {
        error = "cannot replace " + target_ + ": " + systemReason(errno);
        return false;
    }
    unwatchTemp();
    tempPath_.clear();
    return true;
}

void AtomicFile::discard() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!tempPath_.empty()) {
        unwatchTemp();
        ::unlink(tempPath_.c_str());
        tempPath_.clear();
    }
    buffer_.clear();
}

Output::~Output() { closeInPlace(); }

bool Output::open(const std::string &target, std::string &error) {
    closeInPlace();
    file_.discard();
    buffer_.clear();
    error = protectedTargetProblem(target);
    if (!error.empty()) return false;
    if (target.empty() || target == "-") {
        kind_ = Kind::Stdout;
        name_ = "standard output";
        fd_ = STDOUT_FILENO;
        return true;
    }
    struct stat existing;
    if (::stat(target.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode) &&
        !S_ISDIR(existing.st_mode))
        return openInPlace(target, error);
    kind_ = Kind::Replaced;
    return file_.open(target, error);
}

bool Output::openInPlace(const std::string &target, std::string &error) {
    struct stat existing;
    if (::stat(target.c_str(), &existing) == 0 && S_ISSOCK(existing.st_mode)) {
        error = "cannot write " + target + ": it is a socket";
        return false;
    }
    // No O_CREAT or O_TRUNC: the target is there and is written as it is. A
    // FIFO blocks here until somebody reads it, as a shell redirection does.
    int fd;
    do {
        fd = ::open(target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        error = "cannot write " + target + ": " + systemReason(errno);
        return false;
    }
    struct stat opened;
    if (fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode)) {
        // It became a regular file since it was looked at: replace it whole.
        ::close(fd);
        kind_ = Kind::Replaced;
        return file_.open(target, error);
    }
    kind_ = Kind::InPlace;
    name_ = target;
    fd_ = fd;
    return true;
}

void Output::closeInPlace() {
    if (kind_ == Kind::InPlace && fd_ >= 0) closeDescriptor(fd_);
    fd_ = -1;
}

}  // namespace wbrconv

namespace wbrconv {

std::string systemReason(int error) { return std::strerror(error); }

bool writeAll(int fd, std::string_view data, int &error) {
    while (!data.empty()) {
        ssize_t written = ::write(fd, data.data(), data.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            error = errno;
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

int closeDescriptor(int fd) { return ::close(fd); }

}  // namespace wbrconv
