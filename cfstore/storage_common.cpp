#include "cfstore/storage_common.h"

#include <cstdlib>
#include <cstring>

namespace cfstore {

bool Bytes::reserve(std::size_t wanted) {
    if (wanted <= capacity) return true;
    std::size_t grown = capacity ? capacity : kChunk;
    while (grown < wanted) grown = grown > kLargestFile / 2 ? wanted : grown * 2;
    void *block = std::realloc(data, grown);
    if (!block) return false;
    data = static_cast<uint8_t *>(block);
    capacity = grown;
    return true;
}

void Bytes::release() {
    std::free(data);
    data = nullptr;
    size = capacity = 0;
}

bool readWholeFile(ByteStream *file, Bytes *out) {
    if (!file->open || !file->read || !file->open(file)) return false;
    bool ok = true;
    for (;;) {
        if (!out->reserve(out->size + kChunk)) {
            ok = false;
            break;
        }
        uint32_t got = file->read(file, out->data + out->size, kChunk);
        if (got > kChunk) got = kChunk;
        out->size += got;
        if (out->size > kLargestFile) {
            ok = false;
            break;
        }
        if (got < kChunk) break;
    }
    if (file->close) file->close(file);
    // Growth doubled the block; keep no more than the file itself.
    if (ok && out->size && out->size < out->capacity) {
        if (void *fitted = std::realloc(out->data, out->size)) {
            out->data = static_cast<uint8_t *>(fitted);
            out->capacity = out->size;
        }
    }
    return ok;
}

namespace {

OpenStream &objectOf(ByteStream *stream) { return *reinterpret_cast<OpenStream *>(stream); }

int32_t streamOpen(ByteStream *stream) {
    objectOf(stream).position = 0;
    return 1;
}

uint32_t streamRead(ByteStream *stream, void *buffer, uint32_t count) {
    OpenStream &self = objectOf(stream);
    const Bytes &data = self.data;
    if (!buffer || self.position >= data.size) return 0;
    std::size_t left = data.size - static_cast<std::size_t>(self.position);
    std::size_t taken = count < left ? count : left;
    std::memcpy(buffer, data.data + self.position, taken);
    self.position += taken;
    return static_cast<uint32_t>(taken);
}

int32_t streamSeek(ByteStream *stream, int32_t offset, int32_t origin) {
    OpenStream &self = objectOf(stream);
    if (origin != 0 && origin != 1) return 0;
    int64_t target = (origin == 0 ? 0 : static_cast<int64_t>(self.position)) + offset;
    if (target < 0 || target > static_cast<int64_t>(kLargestFile)) return 0;
    self.position = static_cast<uint64_t>(target);
    return 1;
}

int32_t streamTell(ByteStream *stream) { return static_cast<int32_t>(objectOf(stream).position); }

int32_t streamClose(ByteStream *) { return 1; }

}  // namespace

void initOpenStream(OpenStream *stream) {
    std::memset(&stream->base, 0, sizeof stream->base);
    stream->base.open = &streamOpen;
    stream->base.read = &streamRead;
    stream->base.seek = &streamSeek;
    stream->base.tell = &streamTell;
    stream->base.close = &streamClose;
    stream->name = nullptr;
    stream->data = Bytes();
    stream->position = 0;
}

bool replaceOpenStream(OpenStream *stream, const char *name, Bytes data) {
    std::size_t length = std::strlen(name);
    auto *copy = static_cast<char *>(std::malloc(length + 1));
    if (!copy) {
        data.release();
        return false;
    }
    std::memcpy(copy, name, length + 1);
    closeOpenStream(stream);
    stream->data = data;
    stream->name = copy;
    return true;
}

void closeOpenStream(OpenStream *stream) {
    std::free(stream->name);
    stream->name = nullptr;
    stream->data.release();
    stream->position = 0;
}

bool equalNamesIgnoringCase(const char *a, const char *b) {
    auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; };
    for (; *a && *b; ++a, ++b)
        if (lower(static_cast<unsigned char>(*a)) != lower(static_cast<unsigned char>(*b)))
            return false;
    return *a == *b;
}

}  // namespace cfstore
