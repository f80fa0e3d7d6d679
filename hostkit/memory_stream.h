// A ByteStream over bytes held in memory, counting every method call; it can
// fail the nth read or seek, as the pool fails the nth allocation.
#ifndef HOSTKIT_MEMORY_STREAM_H
#define HOSTKIT_MEMORY_STREAM_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "wbr_host.h"

namespace hostkit {

// Bytes in the pieces they arrived in, one after the other: bytes read from
// a pipe need no block of their whole size and are never copied into one.
using BytePieces = std::vector<std::vector<uint8_t>>;

class MemoryStream {
public:
    explicit MemoryStream(std::vector<uint8_t> data = {});
    // Bytes shared with their other holders, which do not change them.
    explicit MemoryStream(std::shared_ptr<const BytePieces> pieces);
    MemoryStream(const MemoryStream &) = delete;
    MemoryStream &operator=(const MemoryStream &) = delete;

    ByteStream *stream() { return &stream_; }
    uint64_t size() const { return size_; }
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

    // Every record up to the end-of-file record lies whole in the bytes (see
    // record_walk.h), walked where they are without a read or a copy. False
    // when that is not so or not known, and while a failure is armed, which
    // the reads of the full check are to meet.
    bool recordChainWhole() const;

private:
    static MemoryStream &of(ByteStream *stream);
    static int32_t open(ByteStream *stream);
    static uint32_t read(ByteStream *stream, void *buffer, uint32_t count);
    static int32_t seek(ByteStream *stream, int32_t offset, int32_t origin);
    static int32_t tell(ByteStream *stream);
    static int32_t close(ByteStream *stream);

    void setPieces(std::shared_ptr<const BytePieces> pieces);
    // Makes piece_ the piece that holds position_ (below size_).
    void findPiece();
    // The piece's bytes, first offset and size, for the path of a small read.
    void keepPiece();
    // A read that leaves the piece at hand, or is large, empty or null.
    uint32_t readAcross(uint8_t *buffer, uint32_t count);

    ByteStream stream_{};
    std::shared_ptr<const BytePieces> pieces_;
    std::vector<uint64_t> starts_;  // each piece's first offset, and the size at the end
    uint64_t size_ = 0;
    std::size_t piece_ = 0;  // the piece at or before position_
    std::size_t position_ = 0;
    const uint8_t *pieceData_ = nullptr;
    std::size_t pieceStart_ = 0;
    std::size_t pieceSize_ = 0;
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
