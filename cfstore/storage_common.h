// The file and its one open stream held in memory, and the stream object that
// the reader reads over them, for a helper that reads the compound file from
// memory (the one over the system's structured storage on Windows). The
// libgsf helper reads through the host's stream instead.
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

// A growable block from malloc, so that a refused allocation is a result and
// not an exception crossing the C boundary.
struct Bytes {
    uint8_t *data = nullptr;
    std::size_t size = 0;
    std::size_t capacity = 0;

    bool reserve(std::size_t wanted);
    void release();
};

// Opens the host's file stream, reads all of it into *out and closes it
// again. False when the stream cannot be opened, memory runs out or the file
// is larger than a stream can address.
bool readWholeFile(ByteStream *file, Bytes *out);

// The storage's open stream, read whole at openStream, so that the stream
// object serves reads and seeks from memory with the exact semantics of a
// host stream (a seek past the end is allowed and reads there give nothing),
// and a damaged sector chain shows when the stream opens, not in the middle
// of the reader's walk.
struct OpenStream {
    ByteStream base;  // first, so that the reader's pointer is the object's
    char *name;       // name that opened the stream, null when none is open
    Bytes data;
    uint64_t position;
};

// Sets the stream object's methods; no stream is open yet.
void initOpenStream(OpenStream *stream);
// Makes `data` the open stream under a copy of `name`, replacing any stream
// still open; false (data released) when the name cannot be copied.
bool replaceOpenStream(OpenStream *stream, const char *name, Bytes data);
// A stream object still handed out stays valid and then reads nothing.
void closeOpenStream(OpenStream *stream);

// ASCII letters compared without case, as compound files compare names.
bool equalNamesIgnoringCase(const char *a, const char *b);

}  // namespace cfstore

#endif
