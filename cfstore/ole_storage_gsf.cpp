// Compound files for the reader on Linux, read with libgsf: the whole file is
// taken into memory at openStorage, and the one open stream at openStream
// (cfstore/storage_common.h says why).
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

#include "cfstore/storage_common.h"

using cfstore::Bytes;
using cfstore::kChunk;
using cfstore::kSmallestFile;

struct OleStorage {
    Bytes file;  // libgsf reads from these bytes for as long as the storage lives
    GsfInput *input;
    GsfInfile *root;
    cfstore::OpenStream open;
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

}  // namespace

namespace cfstore {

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
    initOpenStream(&storage->open);
    return storage;
}

int32_t openStream(OleStorage *storage, const char *name) {
    if (!storage || !name) return 0;
    int index = findEntry(storage->root, name);
    GsfInput *child = index < 0 ? nullptr : streamAt(storage->root, index);
    if (!child) return 0;
    Bytes data;
    bool ok = readStream(child, storage->file.size, &data);
    g_object_unref(child);
    if (!ok) {
        data.release();
        return 0;
    }
    // The stream that opens replaces any stream still open.
    return replaceOpenStream(&storage->open, name, data) ? 1 : 0;
}

int32_t closeStorage(OleStorage *storage) {
    if (!storage) return 0;
    closeOpenStream(&storage->open);
    g_object_unref(storage->root);
    g_object_unref(storage->input);
    storage->file.release();
    delete storage;
    return 1;
}

OpenStream *openStreamOf(OleStorage *storage) { return &storage->open; }

}  // namespace cfstore
