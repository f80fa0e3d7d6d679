// What both platforms' helpers share: reads of the host's file stream, its
// size, what tells one file from another without reading it whole, the
// refusals both decide alike from the header and the file's size, and the
// stream object over a stream held in memory (the helper over the system's
// structured storage on Windows keeps its open stream so; the libgsf helper
// reads through the host's stream instead).
#ifndef CFSTORE_STORAGE_COMMON_H
#define CFSTORE_STORAGE_COMMON_H

#include <cstddef>
#include <cstdint>

#include "wbr_ole.h"

namespace cfstore {

// Offsets of a host stream are signed 32-bit; no larger file can be addressed.
constexpr std::size_t kLargestFile = INT32_MAX;
constexpr uint32_t kChunk = 64 * 1024;
// Smaller than one header sector: never a compound file.
constexpr std::size_t kSmallestFile = 512;
constexpr std::size_t kHeaderBytes = 512;

// A growable block from malloc, so that a refused allocation is a result and
// not an exception crossing the C boundary.
struct Bytes {
    uint8_t *data = nullptr;
    std::size_t size = 0;
    std::size_t capacity = 0;

    bool reserve(std::size_t wanted);
    void release();
};

// Reads count bytes at offset of the open host stream; false unless all of
// them came.
bool readFileAt(ByteStream *file, uint64_t offset, uint8_t *out, std::size_t count);

// The size of the data behind the open host stream, which has no size
// method: the least offset at which no byte can be read, found with a few
// reads near the end that the header tells.
uint64_t fileSize(ByteStream *file);

// Reads all of the open host stream into *out, which must be empty. False
// when memory runs out or the file is larger than a stream can address.
bool readWholeFile(ByteStream *file, Bytes *out);

// A file as the helpers tell it from another without reading it whole: the
// host's stream object, the file's size, its header sector and the first
// sector of its directory (the root entry and the first streams' entries).
// Tables read from a file serve again while the file still has the same
// identity, so that each sheet's open costs these few reads and not the
// tables. The host ends a file's identity with forgetFile.
struct FileIdentity {
    static constexpr std::size_t kMostBytes = kHeaderBytes + 4096;

    ByteStream *file = nullptr;
    uint64_t size = 0;
    uint32_t length = 0;  // of bytes
    uint8_t bytes[kMostBytes];

    // Of the open host stream whose size is `size`; false when the header
    // cannot be read.
    bool take(ByteStream *stream, uint64_t streamSize);
    bool same(const FileIdentity &other) const;
};

// The refusals that both helpers decide from the header and the file's size
// alone, where the libraries they read with would answer otherwise (one
// reads every table at once, the other only the entries it needs): true
// when the header sector is whole and the tables it places fit the file.
// The allocation table has no more sectors than the file; the extra table
// (DIFAT) has as many as the allocation table needs beyond the header's 109,
// none when it needs none, and starts inside the file; and the table sectors
// that the header lists, the first directory sector and the first sector of
// the small-block table lie wholly inside the file.
bool headerFitsFile(const uint8_t *header, uint64_t fileSize);

// The part of the file that the helpers show their libraries: the header
// sector and the whole sectors after it. A last sector that the file cuts
// short is not read (the one library would take the bytes it lacks for
// zeros, the other refuse it), so a stream whose chain reaches it ends
// before it. For a header that fits the file.
uint64_t wholeSectorsSize(const uint8_t *header, uint64_t fileSize);

// The storage's open stream held in memory, so that the stream object serves
// reads and seeks from memory with the exact semantics of a host stream (a
// seek past the end is allowed and reads there give nothing). The bytes are
// not the stream object's: their owner keeps them while it is open.
struct OpenStream {
    ByteStream base;  // first, so that the reader's pointer is the object's
    const uint8_t *data;
    std::size_t size;
    bool cut;     // its sectors ended before its declared size
    bool broken;  // a read has met that end
    uint64_t position;
};

// Sets the stream object's methods; no stream is open yet.
void initOpenStream(OpenStream *stream);
// Makes those bytes the open stream, in place of any open before.
void showOpenStream(OpenStream *stream, const uint8_t *data, std::size_t size, bool cut);
// A stream object still handed out stays valid and then reads nothing.
void closeOpenStream(OpenStream *stream);

// Reads and seeks made on the stream objects so far, and the bytes their
// reads delivered; a helper counts its own stream objects here too.
uint64_t openStreamCalls();
uint64_t openStreamBytes();
void countStreamCall(uint64_t bytes);

// ASCII letters compared without case, as compound files compare names.
bool equalNamesIgnoringCase(const char *a, const char *b);

}  // namespace cfstore

#endif
