// The buffered writing of AtomicFile and Output, alike on every platform;
// opening, committing and replacing files live in the platform's form
// (atomic_output_posix.cpp, atomic_output_win32.cpp).
#include "conversion/atomic_output.h"

#include <cerrno>

#include "conversion/descriptor_io.h"

namespace wbrconv {

// The buffer is emptied only after every byte is written; a failure leaves it filled.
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
    // The buffer stays below kFlushBytes: a piece that would reach it sends the buffer out first,
    // which keeps the bytes in order, and then follows unbuffered, however small it is.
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

bool OutputBudget::take(std::size_t bytes, std::string &error) {
    // Subtracting from the limit, rather than adding to used_, cannot overflow. With a limit of
    // 100 and 90 used, 10 more bytes pass and 11 are refused, leaving used_ at 90. Without a limit
    // the bytes are still counted.
    if (limit_ == 0 || (used_ <= limit_ && bytes <= limit_ - used_)) {
        used_ += bytes;
        return true;
    }
    error = "the output passes its limit of " + std::to_string(limit_) + " bytes" +
            (how_.empty() ? std::string() : " (" + how_ + ")");
    return false;
}

void Output::openCreated(int fd, const std::string &name) {
    // Must come before kind_ changes, since closeInPlace() goes by it: with Created set first, it
    // would close the standard output that an earlier open() left in fd_.
    discard();
    failure_.clear();
    kind_ = Kind::Created;
    name_ = name;
    fd_ = fd;
}

void Output::openMemory(std::string &into) {
    discard();
    failure_.clear();
    kind_ = Kind::Memory;
    name_ = "memory";
    memory_ = &into;
}

bool Output::write(std::string_view data, std::string &error) {
    if (!failure_.empty()) {
        error = failure_;
        return false;
    }
    bool ok = [&] {
        // The budget is charged before anything is buffered, so a refused piece leaves no part of
        // itself behind. take() knows only the limit, so the output's name is put in front of its
        // message.
        if (budget_ && !budget_->take(data.size(), error)) {
            error = (kind_ == Kind::Stdout ? "cannot write to standard output: "
                                           : "cannot write " + name_ + ": ") +
                    error;
            return false;
        }
        if (kind_ == Kind::Memory) {
            memory_->append(data);
            return true;
        }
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
    }();
    // Kept for finish() as well, which then fails before it can commit a Replaced target with a
    // piece missing.
    if (!ok) failure_ = error;
    return ok;
}

bool Output::finish(std::string &error) {
    if (!failure_.empty()) {
        error = failure_;
        return false;
    }
    if (kind_ == Kind::Memory) return true;
    if (kind_ == Kind::Replaced) return file_.commit(error);
    if (fd_ < 0) {
        error = "cannot write " + name_ + ": not open";
        return false;
    }
    if (!flushDirect(error)) {
        failure_ = error;
        return false;
    }
    // Standard output is only flushed and stays open.
    if (kind_ == Kind::InPlace || kind_ == Kind::Created) {
        int fd = fd_;
        // Forgotten before the close, so that a later discard() or the destructor cannot close the
        // same number again.
        fd_ = -1;
        if (closeDescriptor(fd) != 0) {
            error = "cannot write " + name_ + ": " + systemReason(errno);
            failure_ = error;
            return false;
        }
    }
    return true;
}

void Output::discard() {
    file_.discard();
    closeInPlace();
    buffer_.clear();
    memory_ = nullptr;
}

bool writeWholeOutput(const std::string &target, std::string_view data, std::string &error) {
    Output output;
    // Each step runs only if the one before succeeded; after a failure the destructor of output
    // drops the temporary file, so a regular target stays as it was.
    return output.open(target, error) && output.write(data, error) && output.finish(error);
}

}  // namespace wbrconv
