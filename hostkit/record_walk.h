// Follows a workbook file's record chain through the bytes a FileStream reads
// anyway, so that the whole-stream check (record_stream_check.h) need not
// read the file once more when the reader's own walk of the sheets has
// already shown every record up to the end-of-file record in full.
//
// It only ever says "whole": anything else (a compound file, a record that
// runs past the end, a header it did not see, a short or failed read) leaves
// the answer to the full check, which gives its messages as before.
#ifndef HOSTKIT_RECORD_WALK_H
#define HOSTKIT_RECORD_WALK_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "records/record_types.h"

namespace hostkit {

class RecordWalk {
public:
    explicit RecordWalk(uint64_t fileSize) : size_(fileSize) {}

    // The `count` bytes at `offset` of the file, as read from it; `wanted`
    // bytes were asked for.
    void observe(uint64_t offset, const uint8_t *bytes, std::size_t count, std::size_t wanted) {
        if (state_ != State::Walking) return;
        if (count < wanted && offset + count < size_) return undecided();  // cut short
        if (offset == 0 && count >= 4 && std::memcmp(bytes, wbr::kCompoundFileSignature, 4) == 0)
            return undecided();
        const uint64_t end = offset + count;
        if (next_ < offset) {
            // A header that began at the end of the bytes read before: the
            // read of it took those and then filled the buffer after them.
            const uint64_t before = offset - next_;
            if (offset != tailEnd_ || before > tailLength_ ||
                count < wbr::kRecordHeaderSize - before)
                return undecided();  // a header went by unseen
            uint8_t header[wbr::kRecordHeaderSize];
            std::memcpy(header, tail_ + (tailLength_ - before), before);
            std::memcpy(header + before, bytes, wbr::kRecordHeaderSize - before);
            if (!step(header)) return;
        }
        // The walk proper, in locals: the bytes may alias the members.
        uint64_t next = next_;
        const uint64_t size = size_;
        while (next >= offset && next + wbr::kRecordHeaderSize <= end) {
            const uint8_t *header = bytes + (next - offset);
            const uint32_t type = header[0] | (header[1] << 8);
            const uint64_t after = next + wbr::kRecordHeaderSize + (header[2] | (header[3] << 8));
            if (after > size || type == wbr::record::kEndOfFile) {
                next_ = next;
                if (!step(header)) return;
            }
            next = after;
        }
        next_ = next;
        // The last bytes, for a header that they begin.
        tailLength_ = count < sizeof tail_ ? count : sizeof tail_;
        std::memcpy(tail_, bytes + count - tailLength_, tailLength_);
        tailEnd_ = end;
    }
    // A read of the file failed.
    void undecided() { state_ = State::Undecided; }

    // Every record up to the end-of-file record was seen whole.
    bool whole() const { return state_ == State::Whole; }

private:
    // Takes the record whose header is at next_; false once decided.
    bool step(const uint8_t *header) {
        const uint32_t type = header[0] | (header[1] << 8);
        const uint32_t length = header[2] | (header[3] << 8);
        const uint64_t after = next_ + wbr::kRecordHeaderSize + length;
        if (after > size_) {
            undecided();
            return false;
        }
        if (type == wbr::record::kEndOfFile) {
            state_ = State::Whole;
            return false;
        }
        next_ = after;
        return true;
    }

    enum class State { Walking, Whole, Undecided };
    uint64_t size_;
    uint64_t next_ = 0;  // where the next record header starts
    State state_ = State::Walking;
    uint8_t tail_[wbr::kRecordHeaderSize - 1] = {};
    std::size_t tailLength_ = 0;
    uint64_t tailEnd_ = 0;  // the offset just after them
};

}  // namespace hostkit

#endif
