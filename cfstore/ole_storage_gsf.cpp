// Compound files for the reader, read with libgsf through the host's file
// stream itself: libgsf reads the header, the sector tables and the directory
// when the storage opens, and after that only the sectors of the stream the
// reader reads. The tables are kept while the host's file keeps its identity
// (storage_common.h), so opening the storage once per sheet costs a few
// reads, not the tables. The stream object serves reads and seeks with the
// exact semantics of a host stream (a seek past the end is allowed and reads
// there give nothing) from a small window of the open stream.
#include <gsf/gsf-infile-impl.h>
#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-impl.h>
#include <gsf/gsf-input.h>
#include <gsf/gsf-utils.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <mutex>
#include <new>

#include "cfstore/storage_common.h"
#include "cfstore/storage_slots.h"

namespace {

using cfstore::kLargestFile;
using cfstore::readFileAt;
// What the stream object keeps of the open stream: a few sectors.
constexpr uint32_t kWindowBytes = 4096;
constexpr uint64_t kNoPatch = UINT64_MAX;
// The header field with the size from which streams live in big sectors.
constexpr std::size_t kSmallStreamLimit = 0x38;

struct StreamObject {
    ByteStream base;  // first, so that the reader's pointer is the object's
    OleStorage *owner;
    uint64_t position;
};

// --- The host's file stream as a GsfInput ---------------------------------

// Every read seeks the host stream first, so the inputs that libgsf
// duplicates for each stream share the one host stream safely.
struct HostInput {
    GsfInput base;
    ByteStream *file;
    uint64_t patchAt;  // 8 bytes read there as 0xFF (see rootEntrySiblings)
    uint8_t *buffer;   // for reads that libgsf makes without a buffer of its own
    std::size_t capacity;
};

struct HostInputClass {
    GsfInputClass base;
};

GType hostInputType();

HostInput *hostInputOf(GsfInput *input) { return reinterpret_cast<HostInput *>(input); }

GsfInput *makeHostInput(ByteStream *file, gsf_off_t size, uint64_t patchAt) {
    auto *input = static_cast<HostInput *>(g_object_new(hostInputType(), nullptr));
    if (!input) return nullptr;
    input->file = file;
    input->patchAt = patchAt;
    gsf_input_set_size(&input->base, size);
    return &input->base;
}

GsfInput *hostInputDup(GsfInput *source, GError **) {
    HostInput *from = hostInputOf(source);
    return makeHostInput(from->file, gsf_input_size(source), from->patchAt);
}

const guint8 *hostInputRead(GsfInput *input, size_t count, guint8 *optionalBuffer) {
    HostInput *self = hostInputOf(input);
    uint8_t *out = optionalBuffer;
    if (!out) {
        if (count > self->capacity) {
            void *grown = std::realloc(self->buffer, count);
            if (!grown) return nullptr;
            self->buffer = static_cast<uint8_t *>(grown);
            self->capacity = count;
        }
        out = self->buffer;
    }
    const auto offset = static_cast<uint64_t>(gsf_input_tell(input));
    if (!readFileAt(self->file, offset, out, count)) return nullptr;
    if (self->patchAt != kNoPatch)
        for (uint64_t at = self->patchAt; at < self->patchAt + 8; ++at)
            if (at >= offset && at < offset + count) out[at - offset] = 0xFF;
    return out;
}

// gsf_input_seek has checked the target and moves the offset itself; every
// read seeks the host stream.
gboolean hostInputSeek(GsfInput *, gsf_off_t, GSeekType) { return FALSE; }

GObjectClass *hostInputParentClass = nullptr;

void hostInputFinalize(GObject *object) {
    HostInput *self = reinterpret_cast<HostInput *>(object);
    std::free(self->buffer);
    self->buffer = nullptr;
    hostInputParentClass->finalize(object);
}

void hostInputClassInit(gpointer classPointer, gpointer) {
    hostInputParentClass = static_cast<GObjectClass *>(g_type_class_peek_parent(classPointer));
    auto *inputClass = static_cast<GsfInputClass *>(classPointer);
    inputClass->Dup = &hostInputDup;
    inputClass->Read = &hostInputRead;
    inputClass->Seek = &hostInputSeek;
    static_cast<GObjectClass *>(classPointer)->finalize = &hostInputFinalize;
}

void hostInputInit(GTypeInstance *instance, gpointer) {
    HostInput *self = reinterpret_cast<HostInput *>(instance);
    self->file = nullptr;
    self->patchAt = kNoPatch;
    self->buffer = nullptr;
    self->capacity = 0;
}

// Registered once; the library stays loaded (-z nodelete), so the type never
// outlives its code.
GType hostInputType() {
    static const GType type = g_type_register_static_simple(
        GSF_INPUT_TYPE, "WbrCfstoreHostInput", sizeof(HostInputClass), &hostInputClassInit,
        sizeof(HostInput), &hostInputInit, static_cast<GTypeFlags>(0));
    return type;
}

}  // namespace

struct OleStorage {
    ByteStream *file;           // open from openStorage to closeStorage
    bool kept;                  // its tables are the kept ones (see KeptTables)
    uint32_t smallStreamLimit;  // streams below this size live in small sectors
    GsfInput *input;
    GsfInfile *root;
    char *streamName;  // name that opened the open stream, null when none is open
    GsfInput *stream;  // the open stream
    uint64_t streamSize;
    bool streamBroken;  // its chain ended before its declared size
    uint8_t window[kWindowBytes];
    uint64_t windowStart;
    uint32_t windowLength;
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

uint32_t littleEndian32(const uint8_t *bytes) {
    return uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 |
           uint32_t{bytes[3]} << 24;
}

void closeStorageStream(OleStorage *storage) {
    std::free(storage->streamName);
    storage->streamName = nullptr;
    if (storage->stream) g_object_unref(storage->stream);
    storage->stream = nullptr;
    storage->streamSize = 0;
    storage->streamBroken = false;
    storage->windowStart = 0;
    storage->windowLength = 0;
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

// Reads the window of the open stream that holds `at`. A chain that breaks
// off, or runs out of the file, gives the bytes before the first that cannot
// be read, like a truncated plain file, and the stream ends there.
bool fillWindow(OleStorage *storage, uint64_t at) {
    const uint64_t start = at - at % kWindowBytes;
    uint64_t left = storage->streamSize - start;
    const uint32_t wanted = static_cast<uint32_t>(left < kWindowBytes ? left : kWindowBytes);
    storage->windowStart = start;
    storage->windowLength = 0;
    GsfInput *stream = storage->stream;
    auto readsWhole = [&](uint32_t count) {
        return !gsf_input_seek(stream, static_cast<gsf_off_t>(start), G_SEEK_SET) &&
               gsf_input_read(stream, count, storage->window);
    };
    if (readsWhole(wanted)) {
        storage->windowLength = wanted;
        return true;
    }
    // The longest part of the window that reads whole.
    uint32_t got = 0, high = wanted;
    while (got + 1 < high) {
        const uint32_t middle = got + (high - got) / 2;
        if (readsWhole(middle))
            got = middle;
        else
            high = middle;
    }
    if (got && !readsWhole(got)) got = 0;
    storage->windowLength = got;
    storage->streamSize = start + got;
    storage->streamBroken = true;
    return got > 0;
}

StreamObject &objectOf(ByteStream *stream) { return *reinterpret_cast<StreamObject *>(stream); }

int32_t streamOpen(ByteStream *stream) {
    objectOf(stream).position = 0;
    return 1;
}

uint32_t streamRead(ByteStream *stream, void *buffer, uint32_t count) {
    StreamObject &self = objectOf(stream);
    OleStorage *storage = self.owner;
    if (!buffer || !storage->stream) {
        cfstore::countStreamCall(0);
        return 0;
    }
    auto *out = static_cast<uint8_t *>(buffer);
    uint32_t done = 0;
    while (done < count && self.position < storage->streamSize) {
        const uint64_t at = self.position;
        if (at < storage->windowStart || at >= storage->windowStart + storage->windowLength) {
            if (!fillWindow(storage, at) || at >= storage->windowStart + storage->windowLength)
                break;
        }
        const uint64_t inWindow = storage->windowStart + storage->windowLength - at;
        uint32_t taken = count - done;
        if (taken > inWindow) taken = static_cast<uint32_t>(inWindow);
        std::memcpy(out + done, storage->window + (at - storage->windowStart), taken);
        done += taken;
        self.position += taken;
    }
    cfstore::countStreamCall(done);
    return done;
}

int32_t streamSeek(ByteStream *stream, int32_t offset, int32_t origin) {
    cfstore::countStreamCall(0);
    StreamObject &self = objectOf(stream);
    if (origin != 0 && origin != 1) return 0;
    int64_t target = (origin == 0 ? 0 : static_cast<int64_t>(self.position)) + offset;
    if (target < 0 || target > static_cast<int64_t>(kLargestFile)) return 0;
    self.position = static_cast<uint64_t>(target);
    return 1;
}

int32_t streamTell(ByteStream *stream) { return static_cast<int32_t>(objectOf(stream).position); }

int32_t streamClose(ByteStream *) { return 1; }

// The root directory entry never has siblings in a well-formed compound file.
// libgsf takes a sibling of the root as an entry without a parent and never
// frees it, so such links are read as "none" by libgsf (the offset of the
// eight bytes to patch, or kNoPatch); what only the root's siblings reached
// is then not found.
uint64_t rootEntrySiblings(ByteStream *file, const uint8_t *header, uint64_t size) {
    constexpr uint64_t kEntrySize = 128;
    constexpr uint64_t kLeftSibling = 0x44;
    constexpr uint32_t kNoStream = 0xFFFFFFFF;
    const unsigned sectorShift = header[0x1E] | header[0x1F] << 8;
    if (sectorShift < 7 || sectorShift > 16) return kNoPatch;  // no sector libgsf reads
    const uint32_t firstDirectorySector = littleEndian32(header + 0x30);
    if (firstDirectorySector >= 0xFFFFFFFA) return kNoPatch;
    const uint64_t root = (uint64_t{firstDirectorySector} + 1) << sectorShift;
    if (root + kEntrySize > size) return kNoPatch;
    uint8_t siblings[8];
    if (!readFileAt(file, root + kLeftSibling, siblings, sizeof siblings)) return kNoPatch;
    if (littleEndian32(siblings) == kNoStream && littleEndian32(siblings + 4) == kNoStream)
        return kNoPatch;
    return root + kLeftSibling;
}

// The tables of the last storage, kept for the next one over a file of the
// same identity. One is enough: hosts read one workbook at a time.
struct KeptTables {
    cfstore::FileIdentity identity;
    GsfInput *input = nullptr;
    GsfInfile *root = nullptr;
    // The last stream in big sectors opened through these tables, and its
    // entry: its chain of sectors is part of the tables. (A stream in small
    // sectors is opened afresh: libgsf holds its bytes.)
    GsfInput *child = nullptr;
    int childIndex = -1;
    bool inUse = false;

    void drop() {
        if (child) g_object_unref(child);
        if (root) g_object_unref(root);
        if (input) g_object_unref(input);
        child = nullptr;
        root = nullptr;
        input = nullptr;
        childIndex = -1;
        identity.file = nullptr;
    }
    bool serve(const cfstore::FileIdentity &file) const {
        return root && !inUse && identity.same(file);
    }
};

KeptTables kept;
// The identity of the file a storage is opened over; large, and only used
// under the lock.
cfstore::FileIdentity identity;
// Hosts on several threads may open storages at once; the kept tables serve
// one storage at a time.
std::mutex keptLock;

}  // namespace

namespace cfstore {

// The host pool goes unused: this library's memory is its own, and bounded by
// libgsf's tables (a few bytes per sector) and one window.
OleStorage *openStorage(ByteStream *file, HostPool *) {
    if (!file || !file->open || !file->read || !file->seek || !file->close) return nullptr;
    prepareLibrary();
    std::lock_guard<std::mutex> guard(keptLock);
    if (!file->open(file)) return nullptr;
    auto *storage = new (std::nothrow) OleStorage();
    if (!storage || !identity.take(file, fileSize(file)) ||
        !headerFitsFile(identity.bytes, identity.size)) {
        delete storage;
        file->close(file);
        return nullptr;
    }
    if (kept.serve(identity)) {
        kept.inUse = true;
        storage->kept = true;
        storage->input = GSF_INPUT(g_object_ref(kept.input));
        storage->root = GSF_INFILE(g_object_ref(kept.root));
    } else {
        // New tables, to be kept unless the kept ones are in use.
        const bool keep = !kept.inUse;
        if (keep) kept.drop();
        const uint64_t shown = wholeSectorsSize(identity.bytes, identity.size);
        GsfInput *input = makeHostInput(file, static_cast<gsf_off_t>(shown),
                                        rootEntrySiblings(file, identity.bytes, shown));
        GsfInfile *root = nullptr;
        if (input) {
            GError *failure = nullptr;
            root = gsf_infile_msole_new(input, &failure);
            if (failure) g_error_free(failure);
        }
        if (!root) {
            if (input) g_object_unref(input);
            delete storage;
            file->close(file);
            return nullptr;
        }
        storage->input = input;
        storage->root = root;
        if (keep) {
            std::memcpy(&kept.identity, &identity, sizeof identity);
            kept.input = GSF_INPUT(g_object_ref(input));
            kept.root = GSF_INFILE(g_object_ref(root));
            kept.inUse = true;
            storage->kept = true;
        }
    }
    storage->file = file;
    storage->smallStreamLimit = littleEndian32(identity.bytes + kSmallStreamLimit);
    StreamObject &object = storage->object;
    object.base.open = &streamOpen;
    object.base.read = &streamRead;
    object.base.seek = &streamSeek;
    object.base.tell = &streamTell;
    object.base.close = &streamClose;
    object.owner = storage;
    return storage;
}

// The stream at that entry of the storage, from the kept tables when they
// hold it.
GsfInput *openChild(OleStorage *storage, int index) {
    std::lock_guard<std::mutex> guard(keptLock);
    if (storage->kept && kept.child && kept.childIndex == index)
        return GSF_INPUT(g_object_ref(kept.child));
    GsfInput *child = streamAt(storage->root, index);
    if (child && storage->kept && gsf_input_size(child) >= storage->smallStreamLimit) {
        if (kept.child) g_object_unref(kept.child);
        kept.child = GSF_INPUT(g_object_ref(child));
        kept.childIndex = index;
    }
    return child;
}

int32_t openStream(OleStorage *storage, const char *name) {
    if (!storage || !name) return 0;
    int index = findEntry(storage->root, name);
    GsfInput *child = index < 0 ? nullptr : openChild(storage, index);
    if (!child) return 0;
    // A stream that claims more bytes than the file holds is damaged.
    const gsf_off_t size = gsf_input_size(child);
    char *copy = nullptr;
    if (size < 0 || size > gsf_input_size(storage->input) || !(copy = strdup(name))) {
        g_object_unref(child);
        return 0;
    }
    // The stream that opens replaces any stream still open.
    closeStorageStream(storage);
    storage->stream = child;
    storage->streamSize = static_cast<uint64_t>(size);
    storage->streamName = copy;
    return 1;
}

int32_t closeStream(OleStorage *storage, const char *name) {
    if (!storage || !storage->streamName) return 0;
    if (name && g_ascii_strcasecmp(name, storage->streamName) != 0) return 0;
    // A stream object still handed out stays valid and now reads nothing.
    closeStorageStream(storage);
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

// The name of the root storage's entry at index (0-based), or null past the
// last; the host asks it to say what a compound file holds instead.
const char *entryName(OleStorage *storage, int32_t index) {
    if (!storage || index < 0 || index >= gsf_infile_num_children(storage->root)) return nullptr;
    return gsf_infile_name_by_index(storage->root, index);
}

int32_t streamBroken(OleStorage *storage) { return storage && storage->streamBroken ? 1 : 0; }

uint64_t streamCalls() { return openStreamCalls(); }

uint64_t streamBytes() { return openStreamBytes(); }

void forgetFile(ByteStream *file) {
    std::lock_guard<std::mutex> guard(keptLock);
    if (!file || kept.identity.file != file) return;
    if (kept.inUse)
        kept.identity.file = nullptr;  // never served again; dropped at its storage's close
    else
        kept.drop();
}

int32_t closeStorage(OleStorage *storage) {
    if (!storage) return 0;
    closeStorageStream(storage);
    g_object_unref(storage->root);
    g_object_unref(storage->input);
    if (storage->kept) {
        std::lock_guard<std::mutex> guard(keptLock);
        kept.inUse = false;
        if (!kept.identity.file) kept.drop();
    }
    storage->file->close(storage->file);
    delete storage;
    return 1;
}

}  // namespace cfstore
