// A buffered ByteStream over a file, counting every method call like
// MemoryStream. The file stays open from open() until the object goes away;
// the stream's close method only marks the stream closed.
#ifndef HOSTKIT_FILE_STREAM_H
#define HOSTKIT_FILE_STREAM_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "hostkit/record_walk.h"
#include "hostkit/system_file.h"
#include "wbr_host.h"

namespace hostkit {

class FileStream {
public:
    // The stream over a regular file, or null with the reason in *error (when
    // given): the system's text for a missing or unreadable file, "Is a
    // directory", "not a regular file", "File too large" beyond 2 GiB - 1 (the
    // stream's offsets are signed 32-bit).
    static std::unique_ptr<FileStream> open(const std::string &path, std::string *error);

    FileStream(const FileStream &) = delete;
    FileStream &operator=(const FileStream &) = delete;
    ~FileStream();

    ByteStream *stream() { return &stream_; }
    // File size when the stream was opened.
    uint32_t size() const { return size_; }

    uint64_t calls() const { return calls_; }
    // The count itself, for a caller that asks between every two elements.
    const uint64_t &callCounter() const { return calls_; }
    // The bytes that reads have delivered, likewise.
    const uint64_t &byteCounter() const { return bytes_; }
    uint64_t opens() const { return opens_; }
    uint64_t closes() const { return closes_; }
    bool isOpen() const { return open_; }
    // Reads from the file itself; the buffer keeps this below the read calls.
    uint64_t systemReads() const { return systemReads_; }
    // Set when a read from the file failed, with the system's reason, or
    // when the file ended before the size it had when it was opened (it
    // shrank while it was read: what was read of it is not the file).
    bool readFailed() const { return readErrno_ != 0 || shrunkTo_ < size_; }
    // The bytes read so far held every record from the start of the file to
    // its end-of-file record in full (see record_walk.h).
    bool recordChainSeenWhole() const { return walk_.whole(); }
    std::string readError() const;

    static constexpr std::size_t kBufferSize = 64 * 1024;

private:
    FileStream(SystemFile file, uint32_t size);
    static FileStream &of(ByteStream *stream) {
        return *static_cast<FileStream *>(stream->hostSlot0[0]);
    }
    static int32_t openMethod(ByteStream *stream);
    static uint32_t readMethod(ByteStream *stream, void *buffer, uint32_t count);
    static int32_t seekMethod(ByteStream *stream, int32_t offset, int32_t origin);
    static int32_t tellMethod(ByteStream *stream);
    static int32_t closeMethod(ByteStream *stream);

    // Reads up to count bytes at offset from the file as it was at open
    // (nothing past the size it had then), retrying short reads; fewer only
    // at that end or on an error.
    std::size_t readAt(uint64_t offset, uint8_t *out, std::size_t count);
    bool fill(uint64_t offset);
    // A read that is not small or that the buffer does not hold whole; the
    // call is counted here.
    [[gnu::noinline]] uint32_t readBeyondBuffer(uint8_t *out, uint32_t count);

    ByteStream stream_{};
    SystemFile file_;
    uint32_t size_;
    uint64_t position_ = 0;
    std::vector<uint8_t> buffer_;
    uint64_t bufferStart_ = 0;
    std::size_t bufferLength_ = 0;
    bool open_ = false;
    int readErrno_ = 0;
    uint64_t shrunkTo_ = UINT64_MAX;  // where the file ended before its size, if it did
    uint64_t calls_ = 0;              // 64 bits: a long run makes billions of calls
    uint64_t bytes_ = 0;
    uint64_t opens_ = 0;
    uint64_t closes_ = 0;
    uint64_t systemReads_ = 0;
    RecordWalk walk_;
};

}  // namespace hostkit

#endif
