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

mode_t currentMask() {
    mode_t mask = umask(0);
    umask(mask);
    return mask;
}

mode_t newFileMode() { return 0666 & ~currentMask(); }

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

namespace {

// Flushes a folder's entries to the disk; failures are not fatal, as not
// every file system lets a folder be synced.
void syncFolder(const std::string &folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    ::close(fd);
}

std::string folderOf(const std::string &path) {
    std::string folder = std::filesystem::path(path).parent_path().string();
    return folder.empty() ? "." : folder;
}

void removeTree(const std::string &path) {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

}  // namespace

bool FreshFolder::open(const std::string &target, std::string &error) {
    discard();
    target_ = target;
    destination_ = target;
    struct stat existing;
    bool exists = ::stat(target.c_str(), &existing) == 0;
    if (exists && !S_ISDIR(existing.st_mode)) {
        error = target + ": is not a folder";
        return false;
    }
    // Through a symbolic link the folder it leads to is replaced.
    struct stat link;
    if (exists && ::lstat(target.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        if (char *resolved = realpath(target.c_str(), nullptr)) {
            destination_ = resolved;
            std::free(resolved);
        }
    }
    std::string pattern = folderOf(destination_) + "/.wbr-partial-XXXXXX";
    if (!mkdtemp(pattern.data())) {
        error = "cannot write into " + folderOf(destination_) + ": " + systemReason(errno);
        return false;
    }
    fresh_ = pattern;
    // The folder keeps the old one's permissions, or gets the usual ones.
    mode_t mode = exists ? (existing.st_mode & 07777) : (newFileMode() | 0111) & ~currentMask();
    ::chmod(fresh_.c_str(), mode);
    return true;
}

std::string FreshFolder::pathOf(const std::string &name) const {
    return (std::filesystem::path(target_) / name).string();
}

int FreshFolder::createFile(const std::string &name, bool &exists, std::string &error) {
    exists = false;
    std::string path = fresh_ + "/" + name;
    int fd;
    do {
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0) {
        created_.push_back(path);
        return fd;
    }
    if (errno == EEXIST)
        exists = true;
    else
        error = "cannot write " + pathOf(name) + ": " + systemReason(errno);
    return -1;
}

bool FreshFolder::commit(std::string &error) {
    if (fresh_.empty()) {
        error = "cannot write " + target_ + ": not open";
        return false;
    }
    // The data reaches the disk before the folder's name does. Synced once
    // all are written, the first sync takes them all in one journal commit.
    for (const std::string &file : created_) {
        int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
        if (fd < 0 || fsync(fd) != 0) {
            error = "cannot write " + target_ + ": " + systemReason(errno);
            if (fd >= 0) ::close(fd);
            return false;
        }
        ::close(fd);
    }
    created_.clear();
    syncFolder(fresh_);
    if (std::rename(fresh_.c_str(), destination_.c_str()) == 0) {
        fresh_.clear();
        syncFolder(folderOf(destination_));
        return true;
    }
    if (errno != ENOTEMPTY && errno != EEXIST) {
        error = "cannot replace " + target_ + ": " + systemReason(errno);
        return false;
    }
    // An old folder of that name: the two change places in one step where
    // the system can, and the old one, now under the hidden name, goes.
#ifdef RENAME_EXCHANGE
    if (renameat2(AT_FDCWD, fresh_.c_str(), AT_FDCWD, destination_.c_str(), RENAME_EXCHANGE) == 0) {
        syncFolder(folderOf(destination_));
        discard();
        return true;
    }
#endif
    std::string aside = folderOf(destination_) + "/.wbr-old-XXXXXX";
    if (!mkdtemp(aside.data())) {
        error = "cannot replace " + target_ + ": " + systemReason(errno);
        return false;
    }
    if (std::rename(destination_.c_str(), aside.c_str()) != 0) {
        error = "cannot replace " + target_ + ": " + systemReason(errno);
        ::rmdir(aside.c_str());
        return false;
    }
    if (std::rename(fresh_.c_str(), destination_.c_str()) != 0) {
        error = "cannot replace " + target_ + ": " + systemReason(errno);
        std::rename(aside.c_str(), destination_.c_str());
        return false;
    }
    fresh_.clear();
    syncFolder(folderOf(destination_));
    removeTree(aside);
    return true;
}

void FreshFolder::discard() {
    created_.clear();
    if (fresh_.empty()) return;
    removeTree(fresh_);
    fresh_.clear();
}

Output::~Output() { closeInPlace(); }

bool Output::open(const std::string &target, std::string &error) {
    discard();
    failure_.clear();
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
    name_ = target;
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
    if ((kind_ == Kind::InPlace || kind_ == Kind::Created) && fd_ >= 0) closeDescriptor(fd_);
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
