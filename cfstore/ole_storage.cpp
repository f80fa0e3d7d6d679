// Compound files for the reader, read with libgsf: the whole file is taken
// into memory at openStorage, and the one open stream at openStream, so the
// stream object serves reads and seeks from memory with the exact semantics of
// a host stream (a seek past the end is allowed and reads there give nothing),
// and a damaged sector chain shows when the stream opens, not in the middle of
// the reader's walk.
#include <gsf/gsf-infile-impl.h>
#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-input.h>
#include <gsf/gsf-utils.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <new>

#include "wbr_ole.h"

namespace {

// Offsets of a host stream are signed 32-bit; no larger file can be addressed.
constexpr std::size_t kLargestFile = INT32_MAX;
constexpr uint32_t kChunk = 64 * 1024;
// Smaller than one header sector: never a compound file.
constexpr std::size_t kSmallestFile = 512;

struct StreamObject {
    ByteStream base;  // first, so that the reader's pointer is the object's
    OleStorage *owner;
    uint64_t position;
};

// A growable block from malloc, so that a refused allocation is a result and
// not an exception crossing the C boundary.
struct Bytes {
    uint8_t *data = nullptr;
    std::size_t size = 0;
    std::size_t capacity = 0;

    bool reserve(std::size_t wanted) {
        if (wanted <= capacity) return true;
        std::size_t grown = capacity ? capacity : kChunk;
        while (grown < wanted) grown = grown > kLargestFile / 2 ? wanted : grown * 2;
        void *block = std::realloc(data, grown);
        if (!block) return false;
        data = static_cast<uint8_t *>(block);
        capacity = grown;
        return true;
    }
    void release() {
        std::free(data);
        data = nullptr;
        size = capacity = 0;
    }
};

}  // namespace

struct OleStorage {
    Bytes file;  // libgsf reads from these bytes for as long as the storage lives
    GsfInput *input;
    GsfInfile *root;
    char *streamName;  // name that opened the open stream, null when none is open
    Bytes stream;
    StreamObject object;
};

namespace {

void silence(const gchar *, GLogLevelFlags, const gchar *, gpointer) {}

// libgsf warns on stderr about every malformed file it is shown; the reader
// reports a damaged file through its results instead. The library is linked
// to stay loaded, so the handler never outlives its code.
void prepareLibrary() {
    static const bool prepared = [] {
        gsf_init();
        // Its compound-file reader logs under the second domain.
        for (const char *domain : {"libgsf", "libgsf:msole"})
            g_log_set_handler(domain,
                              static_cast<GLogLevelFlags>(G_LOG_LEVEL_MASK | G_LOG_FLAG_FATAL |
                                                          G_LOG_FLAG_RECURSION),
                              &silence, nullptr);
        return true;
    }();
    (void)prepared;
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

void closeOpenStream(OleStorage *storage) {
    std::free(storage->streamName);
    storage->streamName = nullptr;
    storage->stream.release();
    storage->object.position = 0;
}

// The index of the root storage's entry of that name: exact first, then
// ignoring ASCII case, as compound files compare names without case.
int findEntry(GsfInfile *root, const char *name) {
    int count = gsf_infile_num_children(root);
    for (int i = 0; i < count; ++i) {
        const char *candidate = gsf_infile_name_by_index(root, i);
        if (candidate && std::strcmp(candidate, name) == 0) return i;
    }
    for (int i = 0; i < count; ++i) {
        const char *candidate = gsf_infile_name_by_index(root, i);
        if (candidate && g_ascii_strcasecmp(candidate, name) == 0) return i;
    }
    return -1;
}

// The stream at that entry, or null for a storage or a damaged entry. The
// class method is called directly because gsf_infile_child_by_index prints a
// warning for a damaged entry, under the process's default log domain.
GsfInput *streamAt(GsfInfile *root, int index) {
    GError *failure = nullptr;
    GsfInput *child = G_TYPE_INSTANCE_GET_CLASS(root, GSF_INFILE_TYPE, GsfInfileClass)
                          ->child_by_index(root, index, &failure);
    if (failure) g_error_free(failure);
    if (child && GSF_IS_INFILE(child) && gsf_infile_num_children(GSF_INFILE(child)) >= 0) {
        g_object_unref(child);  // a storage, not a stream
        return nullptr;
    }
    return child;
}

bool readStream(GsfInput *child, std::size_t limit, Bytes *out) {
    gsf_off_t size = gsf_input_size(child);
    if (size < 0 || static_cast<uint64_t>(size) > limit) return false;
    std::size_t total = static_cast<std::size_t>(size);
    if (total && !out->reserve(total)) return false;
    while (out->size < total) {
        std::size_t wanted = total - out->size;
        if (wanted > kChunk) wanted = kChunk;
        if (!gsf_input_read(child, wanted, out->data + out->size)) break;
        out->size += wanted;
    }
    // A chain that breaks off gives the bytes before the break, like a
    // truncated plain file.
    return true;
}

StreamObject &objectOf(ByteStream *stream) { return *reinterpret_cast<StreamObject *>(stream); }

int32_t streamOpen(ByteStream *stream) {
    objectOf(stream).position = 0;
    return 1;
}

uint32_t streamRead(ByteStream *stream, void *buffer, uint32_t count) {
    StreamObject &self = objectOf(stream);
    const Bytes &data = self.owner->stream;
    if (!buffer || self.position >= data.size) return 0;
    std::size_t left = data.size - static_cast<std::size_t>(self.position);
    std::size_t taken = count < left ? count : left;
    std::memcpy(buffer, data.data + self.position, taken);
    self.position += taken;
    return static_cast<uint32_t>(taken);
}

int32_t streamSeek(ByteStream *stream, int32_t offset, int32_t origin) {
    StreamObject &self = objectOf(stream);
    if (origin != 0 && origin != 1) return 0;
    int64_t target = (origin == 0 ? 0 : static_cast<int64_t>(self.position)) + offset;
    if (target < 0 || target > static_cast<int64_t>(kLargestFile)) return 0;
    self.position = static_cast<uint64_t>(target);
    return 1;
}

int32_t streamTell(ByteStream *stream) { return static_cast<int32_t>(objectOf(stream).position); }

int32_t streamClose(ByteStream *) { return 1; }

uint32_t littleEndian32(const uint8_t *bytes) {
    return uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 |
           uint32_t{bytes[3]} << 24;
}

// The root directory entry never has siblings in a well-formed compound file.
// libgsf takes a sibling of the root as an entry without a parent and never
// frees it, so such links are cut in this library's copy of the file before
// libgsf sees it; what only the root's siblings reached is then not found.
void cutRootEntrySiblings(Bytes *file) {
    constexpr std::size_t kEntrySize = 128;
    constexpr std::size_t kLeftSibling = 0x44;
    constexpr uint32_t kNoStream = 0xFFFFFFFF;
    if (file->size < kSmallestFile) return;
    const unsigned sectorShift = file->data[0x1E] | file->data[0x1F] << 8;
    if (sectorShift < 7 || sectorShift > 16) return;  // no sector of a file this library reads
    const uint32_t firstDirectorySector = littleEndian32(file->data + 0x30);
    if (firstDirectorySector >= 0xFFFFFFFA) return;
    const uint64_t root = (uint64_t{firstDirectorySector} + 1) << sectorShift;
    if (root + kEntrySize > file->size) return;
    uint8_t *siblings = file->data + root + kLeftSibling;
    if (littleEndian32(siblings) == kNoStream && littleEndian32(siblings + 4) == kNoStream) return;
    std::memset(siblings, 0xFF, 8);
}

// The host pool goes unused: this library's memory is its own, and bounded by
// the file's size (twice at most while the file is read) plus libgsf's tables.
OleStorage *openStorage(ByteStream *file, HostPool *) {
    if (!file) return nullptr;
    prepareLibrary();
    auto *storage = new (std::nothrow) OleStorage();
    if (!storage) return nullptr;
    if (!readWholeFile(file, &storage->file) || storage->file.size < kSmallestFile) {
        storage->file.release();
        delete storage;
        return nullptr;
    }
    cutRootEntrySiblings(&storage->file);
    storage->input =
        gsf_input_memory_new(storage->file.data, static_cast<gsf_off_t>(storage->file.size), FALSE);
    GError *failure = nullptr;
    storage->root = storage->input ? gsf_infile_msole_new(storage->input, &failure) : nullptr;
    if (failure) g_error_free(failure);
    if (!storage->root) {
        if (storage->input) g_object_unref(storage->input);
        storage->file.release();
        delete storage;
        return nullptr;
    }
    StreamObject &object = storage->object;
    object.base.open = &streamOpen;
    object.base.read = &streamRead;
    object.base.seek = &streamSeek;
    object.base.tell = &streamTell;
    object.base.close = &streamClose;
    object.owner = storage;
    return storage;
}

int32_t openStream(OleStorage *storage, const char *name) {
    if (!storage || !name) return 0;
    int index = findEntry(storage->root, name);
    GsfInput *child = index < 0 ? nullptr : streamAt(storage->root, index);
    if (!child) return 0;
    Bytes data;
    char *copy = nullptr;
    bool ok = readStream(child, storage->file.size, &data) && (copy = strdup(name)) != nullptr;
    g_object_unref(child);
    if (!ok) {
        data.release();
        return 0;
    }
    // The stream that opens replaces any stream still open.
    closeOpenStream(storage);
    storage->stream = data;
    storage->streamName = copy;
    return 1;
}

int32_t closeStream(OleStorage *storage, const char *name) {
    if (!storage || !storage->streamName) return 0;
    if (name && g_ascii_strcasecmp(name, storage->streamName) != 0) return 0;
    // A stream object still handed out stays valid and now reads nothing.
    closeOpenStream(storage);
    return 1;
}

ByteStream *streamObject(OleStorage *storage) {
    if (!storage || !storage->streamName) return nullptr;
    storage->object.position = 0;
    return &storage->object.base;
}

ByteStream *releaseStreamObject(OleStorage *storage) {
    if (storage) storage->object.position = 0;
    return nullptr;
}

int32_t closeStorage(OleStorage *storage) {
    if (!storage) return 0;
    closeOpenStream(storage);
    g_object_unref(storage->root);
    g_object_unref(storage->input);
    storage->file.release();
    delete storage;
    return 1;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void GetOLEInterface(OleStorageApi *table) {
    if (!table) return;
    std::memset(table, 0, sizeof *table);
    table->openStorage = &openStorage;
    table->openStream = &openStream;
    table->closeStorage = &closeStorage;
    table->closeStream = &closeStream;
    table->streamObject = &streamObject;
    table->releaseStreamObject = &releaseStreamObject;
}
