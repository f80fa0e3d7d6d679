/*
 * Presents bytes in memory, held as a shared list of pieces, as one continuous ByteStream. starts_
 * maps positions to pieces, and the piece last used is cached so that small reads inside it need
 * no look-up. Other reads go through readAcross, which calls findPiece when the position has left
 * that piece. A seek moves the position alone and leaves the cache to the next read. Chosen opens,
 * reads and seeks can be made to fail.
 */
#include "hostkit/memory_stream.h"

#include <cstring>

#include "hostkit/record_walk.h"
#include "hostkit/small_read.h"

namespace hostkit {

namespace {

std::shared_ptr<const BytePieces> onePiece(std::vector<uint8_t> data) {
    auto pieces = std::make_shared<BytePieces>();
    pieces->push_back(std::move(data));
    return pieces;
}

}  // namespace

MemoryStream::MemoryStream(std::vector<uint8_t> data) : MemoryStream(onePiece(std::move(data))) {}

MemoryStream::MemoryStream(std::shared_ptr<const BytePieces> pieces) {
    stream_.hostSlot0[0] = this;
    stream_.open = &MemoryStream::open;
    stream_.read = &MemoryStream::read;
    stream_.seek = &MemoryStream::seek;
    stream_.tell = &MemoryStream::tell;
    stream_.close = &MemoryStream::close;
    setPieces(std::move(pieces));
}

void MemoryStream::setData(std::vector<uint8_t> data) { setPieces(onePiece(std::move(data))); }

// Replaces the content and rewinds, but leaves the call counters and the chosen failures as they
// are. A null list becomes one empty piece.
void MemoryStream::setPieces(std::shared_ptr<const BytePieces> pieces) {
    pieces_ = pieces ? std::move(pieces) : onePiece({});
    starts_.clear();
    size_ = 0;
    for (const std::vector<uint8_t> &piece : *pieces_) {
        starts_.push_back(size_);
        size_ += piece.size();
    }
    // The extra entry gives the last piece an end too: sizes 3, 0 and 5 make starts_ 0, 3, 3, 8.
    starts_.push_back(size_);
    piece_ = 0;
    position_ = 0;
    // Must follow the loop above, since it reads starts_.
    keepPiece();
}

// Binary search over starts_. Of pieces with the same start the last wins, which passes over empty
// ones: with starts 0, 3, 3, 8, position 3 finds piece 2. For a position below size_ the piece
// found therefore holds at least one byte there.
void MemoryStream::findPiece() {
    std::size_t low = 0,
                high = pieces_->size();  // the last piece that starts at or before position_
    while (high - low > 1) {
        std::size_t middle = (low + high) / 2;
        if (starts_[middle] <= position_)
            low = middle;
        else
            high = middle;
    }
    piece_ = low;
    keepPiece();
}

void MemoryStream::keepPiece() {
    if (piece_ >= pieces_->size()) {  // no pieces at all
        // A size of 0 keeps read from using the null pointer.
        pieceData_ = nullptr;
        pieceStart_ = 0;
        pieceSize_ = 0;
        return;
    }
    const std::vector<uint8_t> &piece = (*pieces_)[piece_];
    pieceData_ = piece.data();
    pieceStart_ = starts_[piece_];
    pieceSize_ = piece.size();
}

MemoryStream &MemoryStream::of(ByteStream *stream) {
    return *static_cast<MemoryStream *>(stream->hostSlot0[0]);
}

int32_t MemoryStream::open(ByteStream *stream) {
    MemoryStream &self = of(stream);
    ++self.calls_;
    ++self.opens_;
    // A refused open is counted, yet leaves the position and the open mark alone.
    if (self.openFails_) return 0;
    self.position_ = 0;
    self.open_ = true;
    return 1;
}

uint32_t MemoryStream::read(ByteStream *stream, void *buffer, uint32_t count) {
    MemoryStream &self = of(stream);
    ++self.calls_;
    // Counted before it is compared, so failReadAt_ 3 refuses the third read and no later one; the
    // position stays put.
    if (++self.reads_ == self.failReadAt_) return 0;
    // Mostly a record header or a small body inside the piece at hand: no
    // call, no look-up.
    const std::size_t inPiece = self.position_ - self.pieceStart_;
    // For a count of 0 the subtraction wraps to 4294967295, so one comparison turns away both
    // empty and large reads.
    if (count - 1 < kSmallRead && buffer && self.position_ >= self.pieceStart_ &&
        inPiece + count <= self.pieceSize_) {
        copySmall(static_cast<uint8_t *>(buffer), self.pieceData_ + inPiece, count);
        self.position_ += count;
        self.bytes_ += count;
        return count;
    }
    return self.readAcross(static_cast<uint8_t *>(buffer), count);
}

uint32_t MemoryStream::readAcross(uint8_t *buffer, uint32_t count) {
    MemoryStream &self = *this;
    if (self.position_ >= self.size_ || count == 0 || !buffer) return 0;
    auto *out = static_cast<uint8_t *>(buffer);
    std::size_t done = 0;
    while (done < count && self.position_ < self.size_) {
        // True after a seek elsewhere or when the last turn used up its piece. Pieces of 3 and 5
        // bytes, 6 wanted from position 1: 2 come from the first, 4 from the second.
        if (self.position_ < self.starts_[self.piece_] ||
            self.position_ >= self.starts_[self.piece_ + 1])
            self.findPiece();
        const std::vector<uint8_t> &piece = (*self.pieces_)[self.piece_];
        const std::size_t at = self.position_ - self.starts_[self.piece_];
        std::size_t taken = piece.size() - at;
        if (taken > count - done) taken = count - done;
        std::memcpy(out + done, piece.data() + at, taken);
        done += taken;
        self.position_ += taken;
    }
    self.bytes_ += done;
    return static_cast<uint32_t>(done);
}

int32_t MemoryStream::seek(ByteStream *stream, int32_t offset, int32_t origin) {
    MemoryStream &self = of(stream);
    ++self.calls_;
    if (++self.seeks_ == self.failSeekAt_) return 0;
    // No valid origin gives a negative base, so -1 can stand for an unknown one.
    int64_t base = origin == WBR_SEEK_FROM_START     ? 0
                   : origin == WBR_SEEK_FROM_CURRENT ? static_cast<int64_t>(self.position_)
                                                     : -1;
    if (base < 0) return 0;
    int64_t target = base + offset;
    // Seeking past the end is allowed, as on a file; reads there deliver nothing.
    // Beyond the largest signed 32-bit offset tell could no longer answer.
    if (target < 0 || target > INT32_MAX) return 0;
    self.position_ = static_cast<std::size_t>(target);
    return 1;
}

int32_t MemoryStream::tell(ByteStream *stream) {
    MemoryStream &self = of(stream);
    ++self.calls_;
    return static_cast<int32_t>(self.position_);
}

int32_t MemoryStream::close(ByteStream *stream) {
    MemoryStream &self = of(stream);
    ++self.calls_;
    ++self.closes_;
    self.open_ = false;
    return 1;
}

// Walks the pieces directly, so counters and position do not change. With a failure set the answer
// is false, as a reader would not get every byte.
bool MemoryStream::recordChainWhole() const {
    if (openFails_ || failReadAt_ || failSeekAt_) return false;
    RecordWalk walk(size_);
    uint64_t offset = 0;
    for (const std::vector<uint8_t> &piece : *pieces_) {
        if (piece.empty()) continue;
        // Offsets run on from piece to piece, so a record may span two of them.
        walk.observe(offset, piece.data(), piece.size(), piece.size());
        offset += piece.size();
    }
    return walk.whole();
}

}  // namespace hostkit
