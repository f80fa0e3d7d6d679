#include "hostkit/memory_stream.h"

#include <cstring>

namespace hostkit {

MemoryStream::MemoryStream(std::vector<uint8_t> data) : data_(std::move(data)) {
    stream_.hostSlot0[0] = this;
    stream_.open = &MemoryStream::open;
    stream_.read = &MemoryStream::read;
    stream_.seek = &MemoryStream::seek;
    stream_.tell = &MemoryStream::tell;
    stream_.close = &MemoryStream::close;
}

void MemoryStream::setData(std::vector<uint8_t> data) {
    data_ = std::move(data);
    position_ = 0;
}

MemoryStream &MemoryStream::of(ByteStream *stream) {
    return *static_cast<MemoryStream *>(stream->hostSlot0[0]);
}

int32_t MemoryStream::open(ByteStream *stream) {
    MemoryStream &self = of(stream);
    ++self.calls_;
    ++self.opens_;
    if (self.openFails_) return 0;
    self.position_ = 0;
    self.open_ = true;
    return 1;
}

uint32_t MemoryStream::read(ByteStream *stream, void *buffer, uint32_t count) {
    MemoryStream &self = of(stream);
    ++self.calls_;
    if (++self.reads_ == self.failReadAt_) return 0;
    if (self.position_ >= self.data_.size()) return 0;
    std::size_t available = self.data_.size() - self.position_;
    std::size_t taken = count < available ? count : available;
    if (taken == 0 || !buffer) return 0;
    std::memcpy(buffer, self.data_.data() + self.position_, taken);
    self.position_ += taken;
    return static_cast<uint32_t>(taken);
}

int32_t MemoryStream::seek(ByteStream *stream, int32_t offset, int32_t origin) {
    MemoryStream &self = of(stream);
    ++self.calls_;
    if (++self.seeks_ == self.failSeekAt_) return 0;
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

}  // namespace hostkit
