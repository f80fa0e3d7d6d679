/*
 * Serves a file on disk through a ByteStream table of function pointers; the methods get back to
 * their object through the table's first host slot. Small reads come out of one buffer, and what
 * it lacks goes through readBeyondBuffer and fill to readAt, the one place here that reads the
 * file. readAt also shows the bytes to walk_ and notes errors and early ends. Callers see these as
 * a short count, so readFailed has to be asked to tell them from the end.
 */
#include "hostkit/file_stream.h"

#include <cstring>

#include "hostkit/small_read.h"

namespace hostkit {

namespace {

void setError(std::string *error, std::string text) {
    if (error) *error = std::move(text);
}

// Bounds both the size a file may have and the positions seek accepts, so that position_ fits
// tell's signed answer.
constexpr int64_t kLargestOffset = INT32_MAX;

}  // namespace

std::unique_ptr<FileStream> FileStream::open(const std::string &path, std::string *error) {
    std::string reason;
    SystemFile file = SystemFile::openForReading(path, kLargestOffset, &reason);
    if (!file.isOpen()) {
        setError(error, reason);
        return nullptr;
    }
    auto size = static_cast<uint32_t>(file.size());
    // The constructor is private, which rules out make_unique.
    return std::unique_ptr<FileStream>(new FileStream(std::move(file), size));
}

FileStream::FileStream(SystemFile file, uint32_t size)
    : file_(std::move(file)), size_(size), buffer_(kBufferSize), walk_(size) {
    stream_.hostSlot0[0] = this;
    stream_.open = &FileStream::openMethod;
    stream_.read = &FileStream::readMethod;
    stream_.seek = &FileStream::seekMethod;
    stream_.tell = &FileStream::tellMethod;
    stream_.close = &FileStream::closeMethod;
}

FileStream::~FileStream() = default;

std::string FileStream::readError() const {
    if (readErrno_) return SystemFile::errorText(readErrno_);
    // shrunkTo_ starts at UINT64_MAX, so this holds only after a read met an early end.
    if (shrunkTo_ < size_)
        return "the file shrank while it was read (it had " + std::to_string(size_) +
               " bytes when it was opened; its data ended at byte " + std::to_string(shrunkTo_) +
               ")";
    return std::string();
}

std::size_t FileStream::readAt(uint64_t offset, uint8_t *out, std::size_t count) {
    const std::size_t wanted = count;
    const uint64_t left = offset < size_ ? size_ - offset : 0;
    // With size_ 1000, a read of 4096 at 900 is cut to 100; the walk still hears of the 4096.
    if (count > left) count = static_cast<std::size_t>(left);
    std::size_t done = 0;
    while (done < count) {
        ++systemReads_;
        int reason = 0;
        long got = file_.readAt(offset + done, out + done, count - done, &reason);
        if (got < 0) {
            readErrno_ = reason;
            walk_.undecided();
        } else if (got == 0 && offset + done < shrunkTo_) {
            // In this loop offset + done is below size_, so a read of nothing means the file now
            // ends sooner. The lowest such place is kept.
            shrunkTo_ = offset + done;
            walk_.undecided();
        }
        if (got <= 0) break;
        done += static_cast<std::size_t>(got);
    }
    walk_.observe(offset, out, done, wanted);
    return done;
}

bool FileStream::fill(uint64_t offset) {
    // The window moves even if the read fails; its length is then 0, so old bytes are not served
    // for the new offset.
    bufferStart_ = offset;
    bufferLength_ = readAt(offset, buffer_.data(), buffer_.size());
    return bufferLength_ > 0;
}

int32_t FileStream::openMethod(ByteStream *stream) {
    FileStream &self = of(stream);
    ++self.calls_;
    ++self.opens_;
    self.position_ = 0;
    self.open_ = true;
    return 1;
}

uint32_t FileStream::readMethod(ByteStream *stream, void *buffer, uint32_t count) {
    FileStream &self = of(stream);
    auto *out = static_cast<uint8_t *>(buffer);
    // Most reads are a record header or a small body inside the buffer; the
    // rest is a call of its own, so that this path calls nothing and saves
    // no registers.
    const uint64_t inBuffer = self.position_ - self.bufferStart_;
    // The position test must stand beside the sum: one byte before bufferStart_, inBuffer wraps to
    // the largest 64-bit value, and adding 4 gives 3, which would pass as buffered.
    if (count <= kSmallRead && self.position_ >= self.bufferStart_ &&
        inBuffer + count <= self.bufferLength_) {
        ++self.calls_;
        self.bytes_ += count;
        copySmall(out, self.buffer_.data() + inBuffer, count);
        self.position_ += count;
        return count;
    }
    return self.readBeyondBuffer(out, count);
}

uint32_t FileStream::readBeyondBuffer(uint8_t *out, uint32_t count) {
    FileStream &self = *this;
    ++self.calls_;
    std::size_t done = 0;
    // Twenty bytes wanted with 6 left in the buffer: 6 are copied, fill loads from the new
    // position, and the next turn copies 14.
    while (done < count) {
        uint64_t at = self.position_;
        if (at >= self.bufferStart_ && at < self.bufferStart_ + self.bufferLength_) {
            std::size_t offset = static_cast<std::size_t>(at - self.bufferStart_);
            std::size_t taken = self.bufferLength_ - offset;
            if (taken > count - done) taken = count - done;
            std::memcpy(out + done, self.buffer_.data() + offset, taken);
            done += taken;
            self.position_ += taken;
            continue;
        }
        // Large reads go straight into the caller's buffer.
        std::size_t wanted = count - done;
        if (wanted >= self.buffer_.size()) {
            std::size_t got = self.readAt(at, out + done, wanted);
            done += got;
            self.position_ += got;
            // readAt has already retried, so a short count here is final. The buffer keeps its old
            // window.
            break;
        }
        if (!self.fill(at)) break;
    }
    self.bytes_ += done;
    return static_cast<uint32_t>(done);
}

int32_t FileStream::seekMethod(ByteStream *stream, int32_t offset, int32_t origin) {
    FileStream &self = of(stream);
    ++self.calls_;
    if (origin != WBR_SEEK_FROM_START && origin != WBR_SEEK_FROM_CURRENT) return 0;
    int64_t base = origin == WBR_SEEK_FROM_START ? 0 : static_cast<int64_t>(self.position_);
    int64_t target = base + offset;
    // Past the end is allowed, as on any file; reads there deliver nothing.
    // Beyond the largest signed 32-bit offset tell could no longer answer.
    if (target < 0 || target > kLargestOffset) return 0;
    // Only the position moves; a seek back into the buffered window costs no file read.
    self.position_ = static_cast<uint64_t>(target);
    return 1;
}

int32_t FileStream::tellMethod(ByteStream *stream) {
    FileStream &self = of(stream);
    ++self.calls_;
    return static_cast<int32_t>(self.position_);
}

int32_t FileStream::closeMethod(ByteStream *stream) {
    FileStream &self = of(stream);
    ++self.calls_;
    ++self.closes_;
    self.open_ = false;
    return 1;
}

}  // namespace hostkit
