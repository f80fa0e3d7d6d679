/*
 * Gathers output in a buffer and sends it either to standard output or to a temporary file that a
 * rename puts in the target's place. For a file the order is open, any number of writes, then
 * commit; discard, which the destructor also calls, takes back what was not committed. The
 * temporary file's path is also held in a global buffer, where the signal handler finds it.
 * Failures come back as false with a message.
 */
#include "cli/atomic_output.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace wbrcli {

namespace {

constexpr std::size_t kFlushBytes = 1 << 16;

// The temporary file being written, so that an interrupt does not leave it
// behind. One output file is written at a time.
char pendingTemp[4096];
// Set while pendingTemp holds a complete path; sig_atomic_t lets the handler read it whole
// whatever it interrupts.
volatile sig_atomic_t pendingSet = 0;

// Calls only functions that POSIX allows in a signal handler. Raising the signal again under its
// default action ends the process by that signal, so a waiting parent sees an interrupt and not an
// ordinary exit.
void removePendingAndExit(int signalNumber) {
    if (pendingSet) unlink(pendingTemp);
    signal(signalNumber, SIG_DFL);
    raise(signalNumber);
}

void watchTemp(const std::string &path) {
    static bool handlersInstalled = false;
    if (!handlersInstalled) {
        for (int signalNumber : {SIGINT, SIGTERM, SIGHUP})
            signal(signalNumber, removePendingAndExit);
        handlersInstalled = true;
    }
    if (path.size() >= sizeof pendingTemp) return;
    // Cleared during the copy, so that a signal arriving midway does not unlink a half-written
    // path.
    pendingSet = 0;
    std::memcpy(pendingTemp, path.c_str(), path.size() + 1);
    pendingSet = 1;
}

void unwatchTemp() { pendingSet = 0; }

std::string systemReason(int error) { return std::strerror(error); }

// write may take fewer bytes than offered, so the loop drops what was taken and offers the rest.
// On false, part of the data may already have been written.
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

// umask tells the old mask only by setting a new one, so 0 is set and the old one put back at
// once; a mask of 022 gives 0644.
mode_t newFileMode() {
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

}  // namespace

AtomicFile::~AtomicFile() { discard(); }

bool AtomicFile::open(const std::string &target, std::string &error) {
    discard();
    target_ = target;
    std::filesystem::path path(target);
    std::error_code ignored;
    if (std::filesystem::is_directory(path, ignored)) {
        error = target + ": is a directory";
        return false;
    }
    std::filesystem::path folder = path.parent_path();
    if (folder.empty()) folder = ".";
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

bool AtomicFile::flush(std::string &error) {
    int reason = 0;
    if (!writeAll(fd_, buffer_, reason)) {
        error = "cannot write " + target_ + ": " + systemReason(reason);
        return false;
    }
    buffer_.clear();
    return true;
}

bool AtomicFile::write(std::string_view data, std::string &error) {
    if (fd_ < 0) {
        error = "cannot write " + target_ + ": not open";
        return false;
    }
    // With 65,000 bytes waiting, a piece of 600 makes 65,600, past the limit of 65,536: the buffer
    // is flushed first and the piece follows directly, which keeps the order.
    if (buffer_.size() + data.size() < kFlushBytes) {
        buffer_.append(data);
        return true;
    }
    // Large pieces go straight to the file rather than through the buffer.
    if (!flush(error)) return false;
    int reason = 0;
    if (!writeAll(fd_, data, reason)) {
        error = "cannot write " + target_ + ": " + systemReason(reason);
        return false;
    }
    return true;
}

bool AtomicFile::commit(std::string &error) {
    if (fd_ < 0) {
        error = "cannot write " + target_ + ": not open";
        return false;
    }
    if (!flush(error)) return false;
    struct stat existing;
    mode_t mode =
        ::stat(target_.c_str(), &existing) == 0 ? (existing.st_mode & 07777) : newFileMode();
    // mkstemp gave the file to its owner alone, hence the mode. The sync comes before the rename,
    // so that a crash cannot leave the target's name on content that never reached the disk.
    if (fchmod(fd_, mode) != 0 || fsync(fd_) != 0) {
        error = "cannot write " + target_ + ": " + systemReason(errno);
        return false;
    }
    int fd = fd_;
    // Given up before close, so that after a failed close discard does not close the same number
    // again; tempPath_ stays set, so discard still unlinks the file.
    fd_ = -1;
    if (::close(fd) != 0) {
        error = "cannot write " + target_ + ": " + systemReason(errno);
        return false;
    }
    if (std::rename(tempPath_.c_str(), target_.c_str()) != 0) {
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

bool Output::open(const std::string &target, std::string &error) {
    toStdout_ = target.empty() || target == "-";
    buffer_.clear();
    return toStdout_ || file_.open(target, error);
}

bool Output::flushStdout(std::string &error) {
    int reason = 0;
    if (!writeAll(STDOUT_FILENO, buffer_, reason)) {
        error = "cannot write to standard output: " + systemReason(reason);
        return false;
    }
    buffer_.clear();
    return true;
}

bool Output::write(std::string_view data, std::string &error) {
    if (!toStdout_) return file_.write(data, error);
    if (buffer_.size() + data.size() < kFlushBytes) {
        buffer_.append(data);
        return true;
    }
    if (!flushStdout(error)) return false;
    int reason = 0;
    if (!writeAll(STDOUT_FILENO, data, reason)) {
        error = "cannot write to standard output: " + systemReason(reason);
        return false;
    }
    return true;
}

bool Output::finish(std::string &error) {
    return toStdout_ ? flushStdout(error) : file_.commit(error);
}

bool writeWholeOutput(const std::string &target, std::string_view data, std::string &error) {
    Output output;
    return output.open(target, error) && output.write(data, error) && output.finish(error);
}

}  // namespace wbrcli
