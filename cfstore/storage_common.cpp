/*
 * Reads a compound file through the host's callbacks and serves one of its streams from memory.
 * The size is found by probing single bytes, then FileIdentity takes that size with the header and
 * the first directory sector, and the header is checked against the size before any sector it
 * names is relied on. An open stream is a view of bytes held elsewhere, with callbacks that move a
 * position over them. It must be initialised before its callbacks are used, and its call and byte
 * totals are shared by all streams.
 */
#include "cfstore/storage_common.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace cfstore {

namespace {

// Header fields (little-endian) that place the file's tables.
constexpr std::size_t kSectorShift = 0x1E;
constexpr std::size_t kTableSectors = 0x2C;
constexpr std::size_t kFirstDirectorySector = 0x30;
constexpr std::size_t kFirstSmallTableSector = 0x3C;
constexpr std::size_t kSmallTableSectors = 0x40;
constexpr std::size_t kFirstExtraSector = 0x44;
constexpr std::size_t kExtraSectors = 0x48;
constexpr std::size_t kHeaderTable = 0x4C;
// The list in the header holds this many: 0x4C + 4 × 109 = 512, the end of a 512-byte header.
// Further table sectors are listed in the extra sectors.
constexpr uint32_t kHeaderTableEntries = 109;

uint32_t littleEndian32(const uint8_t *bytes) {
    return uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 |
           uint32_t{bytes[3]} << 24;
}

// The sector size's power of two, or 0 for one that places no sectors.
unsigned sectorShiftOf(const uint8_t *header) {
    const unsigned shift = header[kSectorShift] | header[kSectorShift + 1] << 8;
    // From 128 bytes to 64 KiB a sector; the limit also keeps the shifts computed from it within
    // 64 bits.
    return shift >= 7 && shift <= 16 ? shift : 0;
}

// Sector i starts at (i + 1) << shift: the header takes the place of sector -1.
uint64_t sectorOffset(uint32_t sector, unsigned shift) { return (uint64_t{sector} + 1) << shift; }

// A probe moves the file's position, so callers seek again before they read.
bool readableAt(ByteStream *file, uint64_t offset) {
    uint8_t byte;
    return readFileAt(file, offset, &byte, 1);
}

// The least offset in [low, high) at which no byte can be read, given that
// one can at low - 1 and none at high.
uint64_t endBetween(ByteStream *file, uint64_t low, uint64_t high) {
    // Byte low - 1 stays readable and byte high unreadable, so where they meet is the size. For 3
    // bytes and [1, 4): 2 reads, low becomes 3; 3 fails, high becomes 3.
    while (low < high) {
        uint64_t middle = low + (high - low) / 2;
        if (readableAt(file, middle))
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

// Relaxed order is enough for these: they are plain totals, and no other data is published through
// them.
std::atomic<uint64_t> streamCallCount{0};
std::atomic<uint64_t> streamByteCount{0};

// The cast holds only while base sits at the very start of OpenStream.
OpenStream &objectOf(ByteStream *stream) { return *reinterpret_cast<OpenStream *>(stream); }

int32_t streamOpen(ByteStream *stream) {
    objectOf(stream).position = 0;
    return 1;
}

uint32_t streamRead(ByteStream *stream, void *buffer, uint32_t count) {
    OpenStream &self = objectOf(stream);
    std::size_t taken = 0;
    // A seek may leave the position past the end; without this test the subtraction below would
    // wrap.
    if (buffer && self.position < self.size) {
        std::size_t left = self.size - static_cast<std::size_t>(self.position);
        taken = count < left ? count : left;
        std::memcpy(buffer, self.data + self.position, taken);
        self.position += taken;
    }
    // Running short at the end of a whole stream is ordinary; in a cut one it marks lost data.
    // With 100 bytes and position 90, a read of 20 returns 10 and sets broken, which stays set
    // until another stream is shown or this one is closed.
    if (taken < count && self.cut) self.broken = true;
    countStreamCall(taken);
    return static_cast<uint32_t>(taken);
}

int32_t streamSeek(ByteStream *stream, int32_t offset, int32_t origin) {
    countStreamCall(0);
    OpenStream &self = objectOf(stream);
    // Only from the start (0) or the current position (1); seeking from the end is refused.
    if (origin != 0 && origin != 1) return 0;
    // Summed in 64 bits so that a large offset cannot overflow before the range check. A refused
    // seek leaves the position alone.
    int64_t target = (origin == 0 ? 0 : static_cast<int64_t>(self.position)) + offset;
    if (target < 0 || target > static_cast<int64_t>(kLargestFile)) return 0;
    self.position = static_cast<uint64_t>(target);
    return 1;
}

int32_t streamTell(ByteStream *stream) { return static_cast<int32_t>(objectOf(stream).position); }

int32_t streamClose(ByteStream *) { return 1; }

}  // namespace

bool Bytes::reserve(std::size_t wanted) {
    if (wanted <= capacity) return true;
    std::size_t grown = capacity ? capacity : kChunk;
    while (grown < wanted) grown = grown > kLargestFile / 2 ? wanted : grown * 2;
    // When realloc fails the old block is still owned and valid, so data and capacity change only
    // after success.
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

// All or nothing in its result, though out may be partly filled on failure. The narrowing of the
// offset relies on kLargestFile fitting int32_t.
bool readFileAt(ByteStream *file, uint64_t offset, uint8_t *out, std::size_t count) {
    if (offset > kLargestFile || !file->seek(file, static_cast<int32_t>(offset), 0)) return false;
    std::size_t done = 0;
    while (done < count) {
        uint32_t wanted = static_cast<uint32_t>(count - done > kChunk ? kChunk : count - done);
        uint32_t got = file->read(file, out + done, wanted);
        // Zero means the end or an error; a count above the request would carry done past the
        // buffer.
        if (got == 0 || got > wanted) return false;
        done += got;
    }
    return true;
}

// A compound file's header tells how many sectors its allocation table
// covers, so the end of a whole file lies within one table sector's reach
// below that bound, and the search reads only near the end (a host stream
// reads ahead from where it is asked).
uint64_t fileSize(ByteStream *file) {
    if (!readableAt(file, 0)) return 0;
    uint8_t header[0x30];
    uint64_t bound = 0, reach = 0;
    if (readFileAt(file, 0, header, sizeof header)) {
        const unsigned sectorShift = header[kSectorShift] | header[kSectorShift + 1] << 8;
        const uint32_t tableSectors = littleEndian32(header + kTableSectors);
        if (sectorShift >= 7 && sectorShift <= 16 && tableSectors < (1u << 22)) {
            // A sector of 2^s bytes holds 2^(s-2) four-byte entries, each standing for 2^s bytes:
            // 65536 for s = 9.
            reach = uint64_t{1} << (2 * sectorShift - 2);  // sectors per table sector × size
            // The 1 added is the header's sector: two table sectors of 512 bytes give (2 × 128 +
            // 1) × 512 = 131584.
            bound = (uint64_t{tableSectors} * (reach >> sectorShift) + 1) << sectorShift;
        }
    }
    // The bound serves only if nothing is readable there; a file with bytes beyond it goes to the
    // doubling search below.
    if (bound > 0 && bound <= kLargestFile && !readableAt(file, bound)) {
        const uint64_t low = bound > reach ? bound - reach : 1;
        if (readableAt(file, low - 1)) return endBetween(file, low, bound);
        // The file ends before the last table sector's range, as a truncated one does, so the
        // whole stretch below is searched.
        return endBetween(file, 1, low);
    }
    uint64_t low = bound > 0 && bound <= kLargestFile ? bound + 1 : 1;
    uint64_t high = low;
    while (high <= kLargestFile && readableAt(file, high)) {
        low = high + 1;
        high = high * 2;
    }
    // A file beyond the limit comes out as kLargestFile + 1, which headerFitsFile refuses.
    return endBetween(file, low, high > kLargestFile + 1 ? kLargestFile + 1 : high);
}

// Appends to out, which should come in empty. On failure the bytes read so far stay in it for the
// caller to release.
bool readWholeFile(ByteStream *file, Bytes *out) {
    if (!file->seek(file, 0, 0)) return false;
    for (;;) {
        if (!out->reserve(out->size + kChunk)) return false;
        uint32_t got = file->read(file, out->data + out->size, kChunk);
        if (got > kChunk) got = kChunk;
        out->size += got;
        if (out->size > kLargestFile) return false;
        // A short read is taken as the end of the file.
        if (got < kChunk) break;
    }
    // Growth doubled the block; keep no more than the file itself.
    if (out->size && out->size < out->capacity) {
        // If shrinking fails, the larger block simply stays in use.
        if (void *fitted = std::realloc(out->data, out->size)) {
            out->data = static_cast<uint8_t *>(fitted);
            out->capacity = out->size;
        }
    }
    return true;
}

bool FileIdentity::take(ByteStream *stream, uint64_t streamSize) {
    file = stream;
    size = streamSize;
    length = 0;
    if (size < kHeaderBytes || !readFileAt(stream, 0, bytes, kHeaderBytes)) return false;
    length = kHeaderBytes;
    // The first directory sector, where the header places it inside the file.
    if (const unsigned shift = sectorShiftOf(bytes)) {
        // Optional: if this sector lies outside the file or cannot be read, the identity rests on
        // the header and size alone and take still succeeds.
        const uint64_t at = sectorOffset(littleEndian32(bytes + kFirstDirectorySector), shift);
        uint64_t wanted = uint64_t{1} << shift;
        if (wanted > kMostBytes - kHeaderBytes) wanted = kMostBytes - kHeaderBytes;
        if (at + wanted <= size && readFileAt(stream, at, bytes + length, wanted))
            length += static_cast<uint32_t>(wanted);
    }
    return true;
}

bool FileIdentity::same(const FileIdentity &other) const {
    // A null file matches nothing, so an identity never taken equals no other.
    return file && file == other.file && size == other.size && length == other.length &&
           std::memcmp(bytes, other.bytes, length) == 0;
}

bool headerFitsFile(const uint8_t *header, uint64_t size) {
    const unsigned shift = sectorShiftOf(header);
    if (!shift || size > kLargestFile) return false;
    const uint64_t sectorBytes = uint64_t{1} << shift;
    const uint64_t headerSector = sectorBytes > kHeaderBytes ? sectorBytes : kHeaderBytes;
    if (size < headerSector) return false;
    // The check above ensures at least one sector, so this cannot wrap. With 512-byte sectors,
    // 2000 bytes give 3 - 1 = 2, and sectors 0 and 1 are inside.
    const uint64_t wholeSectors = (size >> shift) - 1;
    auto inside = [&](uint32_t sector) { return sector < wholeSectors; };

    const uint32_t tableSectors = littleEndian32(header + kTableSectors);
    if (tableSectors > wholeSectors) return false;
    // The last entry of an extra sector links to the next one, leaving 127 of 128 in 512 bytes.
    const uint64_t perExtraSector = sectorBytes / 4 - 1;
    // Rounded up: 237 table sectors leave 128 beyond the header's, and (128 + 126) / 127 = 2.
    const uint64_t extraNeeded =
        tableSectors > kHeaderTableEntries
            ? (tableSectors - kHeaderTableEntries + perExtraSector - 1) / perExtraSector
            : 0;
    if (littleEndian32(header + kExtraSectors) != extraNeeded) return false;
    if (extraNeeded && !inside(littleEndian32(header + kFirstExtraSector))) return false;
    for (uint32_t i = 0; i < tableSectors && i < kHeaderTableEntries; ++i)
        if (!inside(littleEndian32(header + kHeaderTable + 4 * i))) return false;
    if (!inside(littleEndian32(header + kFirstDirectorySector))) return false;
    // With no small table its first sector number is not looked at.
    if (littleEndian32(header + kSmallTableSectors) != 0 &&
        !inside(littleEndian32(header + kFirstSmallTableSector)))
        return false;
    return true;
}

uint64_t wholeSectorsSize(const uint8_t *header, uint64_t size) {
    const unsigned shift = sectorShiftOf(header);
    // Drops a partial last sector: 2000 bytes become 1536 with 512-byte sectors.
    return shift ? (size >> shift) << shift : size;
}

void initOpenStream(OpenStream *stream) {
    std::memset(&stream->base, 0, sizeof stream->base);
    stream->base.open = &streamOpen;
    stream->base.read = &streamRead;
    stream->base.seek = &streamSeek;
    stream->base.tell = &streamTell;
    stream->base.close = &streamClose;
    closeOpenStream(stream);
}

void showOpenStream(OpenStream *stream, const uint8_t *data, std::size_t size, bool cut) {
    // Only the pointer is kept; the caller owns the bytes and must keep them until another stream
    // is shown or this one closed.
    stream->data = data;
    stream->size = size;
    stream->cut = cut;
    stream->broken = false;
    stream->position = 0;
}

void closeOpenStream(OpenStream *stream) { showOpenStream(stream, nullptr, 0, false); }

bool equalNamesIgnoringCase(const char *a, const char *b) {
    // Folds ASCII letters only; bytes of other characters must match exactly.
    auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; };
    for (; *a && *b; ++a, ++b)
        if (lower(static_cast<unsigned char>(*a)) != lower(static_cast<unsigned char>(*b)))
            return false;
    return *a == *b;
}

uint64_t openStreamCalls() { return streamCallCount.load(std::memory_order_relaxed); }
uint64_t openStreamBytes() { return streamByteCount.load(std::memory_order_relaxed); }

void countStreamCall(uint64_t bytes) {
    streamCallCount.fetch_add(1, std::memory_order_relaxed);
    if (bytes) streamByteCount.fetch_add(bytes, std::memory_order_relaxed);
}

}  // namespace cfstore
