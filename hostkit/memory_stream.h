// A ByteStream over bytes held in memory, counting every method call; it can
// fail the nth read or seek, as the pool fails the nth allocation.
#ifndef HOSTKIT_MEMORY_STREAM_H
#define HOSTKIT_MEMORY_STREAM_H

#include <cstdint>
#include <vector>

#include "wbr_host.h"

namespace hostkit {

class MemoryStream {
public:
    explicit MemoryStream(std::vector<uint8_t> data = {});
    MemoryStream(const MemoryStream &) = delete;
    MemoryStream &operator=(const MemoryStream &) = delete;

    ByteStream *stream() { return &stream_; }
    const std::vector<uint8_t> &data() const { return data_; }
    void setData(std::vector<uint8_t> data);

    // A failing open makes open() return 0.
    void setOpenFails(bool fails) { openFails_ = fails; }
    // The nth read or seek from now on (1-based) fails: the read delivers
    // nothing, the seek returns 0 and leaves the position. 0 turns it off.
    void failRead(uint64_t nth) { failReadAt_ = nth ? reads_ + nth : 0; }
    void failSeek(uint64_t nth) { failSeekAt_ = nth ? seeks_ + nth : 0; }
    uint64_t reads() const { return reads_; }
    uint64_t seeks() const { return seeks_; }

    uint64_t calls() const { return calls_; }
    // The count itself, for a caller that asks between every two elements.
    const uint64_t &callCounter() const { return calls_; }
    // The bytes that reads have delivered, likewise.
    uint64_t bytes() const { return bytes_; }
    const uint64_t &byteCounter() const { return bytes_; }
    uint64_t opens() const { return opens_; }
    uint64_t closes() const { return closes_; }
    bool isOpen() const { return open_; }

private:
    static MemoryStream &of(ByteStream *stream);
    static int32_t open(ByteStream *stream);
    static uint32_t read(ByteStream *stream, void *buffer, uint32_t count);
    static int32_t seek(ByteStream *stream, int32_t offset, int32_t origin);
    static int32_t tell(ByteStream *stream);
    static int32_t close(ByteStream *stream);

    ByteStream stream_{};
    std::vector<uint8_t> data_;
    std::size_t position_ = 0;
    bool openFails_ = false;
    bool open_ = false;
    uint64_t calls_ = 0;  // 64 bits: a long run makes billions of calls
    uint64_t bytes_ = 0;
    uint64_t reads_ = 0;
    uint64_t seeks_ = 0;
    uint64_t failReadAt_ = 0;
    uint64_t failSeekAt_ = 0;
    uint64_t opens_ = 0;
    uint64_t closes_ = 0;
};

}  // namespace hostkit

#endif
