// The buffered writing of AtomicFile and Output, alike on every platform;
// opening, committing and replacing files live in the platform's form
// (atomic_output_posix.cpp, atomic_output_win32.cpp).
#include "conversion/atomic_output.h"

#include <cerrno>

#include "conversion/descriptor_io.h"

namespace wbrconv {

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

bool Output::writeDirect(std::string_view data, std::string &error) {
    int reason = 0;
    if (writeAll(fd_, data, reason)) return true;
    error = kind_ == Kind::Stdout ? "cannot write to standard output: " + systemReason(reason)
                                  : "cannot write " + name_ + ": " + systemReason(reason);
    return false;
}

bool Output::flushDirect(std::string &error) {
    if (!writeDirect(buffer_, error)) return false;
    buffer_.clear();
    return true;
}

bool Output::write(std::string_view data, std::string &error) {
    if (kind_ == Kind::Replaced) return file_.write(data, error);
    if (fd_ < 0) {
        error = "cannot write " + name_ + ": not open";
        return false;
    }
    if (buffer_.size() + data.size() < kFlushBytes) {
        buffer_.append(data);
        return true;
    }
    // Large pieces go straight out rather than through the buffer.
    return flushDirect(error) && writeDirect(data, error);
}

bool Output::finish(std::string &error) {
    if (kind_ == Kind::Replaced) return file_.commit(error);
    if (fd_ < 0) {
        error = "cannot write " + name_ + ": not open";
        return false;
    }
    if (!flushDirect(error)) return false;
    if (kind_ == Kind::InPlace) {
        int fd = fd_;
        fd_ = -1;
        if (closeDescriptor(fd) != 0) {
            error = "cannot write " + name_ + ": " + systemReason(errno);
            return false;
        }
    }
    return true;
}

void Output::discard() {
    file_.discard();
    closeInPlace();
    buffer_.clear();
}

bool writeWholeOutput(const std::string &target, std::string_view data, std::string &error) {
    Output output;
    return output.open(target, error) && output.write(data, error) && output.finish(error);
}

}  // namespace wbrconv
