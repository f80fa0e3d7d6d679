// Compound files for the reader, read with libgsf through the host's file
// stream itself: libgsf reads the header, the sector tables and the directory
// when the storage opens, and after that only the sectors of the stream the
// reader reads. The tables are kept while the host's stream is the same and
// still holds the bytes they were built from, so opening the storage once
// per sheet costs a comparison of those bytes, not the file. The stream object serves reads and
// seeks with the exact semantics of a host stream (a seek past the end is allowed and reads there
// give nothing) from a small window of the open stream.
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

#include "cfstore/storage_slots.h"

namespace {

// Offsets of a host stream are signed 32-bit; no larger file can be addressed.
constexpr uint64_t kLargestFile = INT32_MAX;
// Smaller than one header sector: never a compound file.
constexpr uint64_t kSmallestFile = 512;
// What the stream object keeps of the open stream: a few sectors.
constexpr uint32_t kWindowBytes = 4096;
// The smallest sector; a window that libgsf cannot read whole is read in
// pieces of this size up to the break.
constexpr uint32_t kSmallestSector = 64;
constexpr uint64_t kNoPatch = UINT64_MAX;

struct StreamObject {
    ByteStream base;  // first, so that the reader's pointer is the object's
    OleStorage *owner;
    uint64_t position;
};

// --- What libgsf based its tables on -------------------------------------

// Every byte range that libgsf read to build a storage's tables (everything
// but the open stream's data, which is read afresh each time). While the host
// keeps the same file stream open and those ranges still hold the same bytes,
// libgsf would build the same tables again, so the tables are kept and only
// those ranges are compared when the next storage opens over the stream.
struct ReadRecord {
    uint64_t offset;
    uint32_t length;
    uint8_t *bytes;
};

struct Recorder {
    ReadRecord *records = nullptr;
    std::size_t count = 0;
    std::size_t capacity = 0;
    uint64_t bytes = 0;
    bool paused = false;    // reads of the open stream's data
    bool overflow = false;  // too much to keep, or no memory: nothing is kept

    static constexpr std::size_t kMostRecords = 1 << 14;
    static constexpr uint64_t kMostBytes = uint64_t{16} << 20;

    void note(uint64_t offset, const uint8_t *data, std::size_t length) {
        if (paused || overflow || length == 0) return;
        for (std::size_t i = 0; i < count; ++i)
            if (records[i].offset <= offset &&
                offset + length <= records[i].offset + records[i].length)
                return;  // read before
        if (count == kMostRecords || bytes + length > kMostBytes || length > UINT32_MAX) {
            overflow = true;
            return;
        }
        // A read that goes on where the last one ended (libgsf reads its
        // tables sector by sector) extends it, so that a comparison reads
        // each run of sectors at once.
        if (count > 0) {
            ReadRecord &last = records[count - 1];
            if (last.offset + last.length == offset && last.length + length <= UINT32_MAX) {
                void *grown = std::realloc(last.bytes, last.length + length);
                if (!grown) {
                    overflow = true;
                    return;
                }
                last.bytes = static_cast<uint8_t *>(grown);
                std::memcpy(last.bytes + last.length, data, length);
                last.length += static_cast<uint32_t>(length);
                bytes += length;
                return;
            }
        }
        if (count == capacity) {
            std::size_t grown = capacity ? capacity * 2 : 64;
            void *block = std::realloc(records, grown * sizeof *records);
            if (!block) {
                overflow = true;
                return;
            }
            records = static_cast<ReadRecord *>(block);
            capacity = grown;
        }
        auto *copy = static_cast<uint8_t *>(std::malloc(length));
        if (!copy) {
            overflow = true;
            return;
        }
        std::memcpy(copy, data, length);
        records[count++] = {offset, static_cast<uint32_t>(length), copy};
        bytes += length;
    }

    void clear() {
        for (std::size_t i = 0; i < count; ++i) std::free(records[i].bytes);
        std::free(records);
        *this = Recorder();
    }
};

// --- The host's file stream as a GsfInput ---------------------------------

// Every read seeks the host stream first, so the inputs that libgsf
// duplicates for each stream share the one host stream safely.
struct HostInput {
    GsfInput base;
    ByteStream *file;
    uint64_t patchAt;    // 8 bytes read there as 0xFF (see rootEntrySiblings)
    Recorder *recorder;  // of the storage's tables, when they are kept; else null
    uint8_t *buffer;     // for reads that libgsf makes without a buffer of its own
    std::size_t capacity;
};

struct HostInputClass {
    GsfInputClass base;
};

GType hostInputType();

HostInput *hostInputOf(GsfInput *input) { return reinterpret_cast<HostInput *>(input); }

// Reads count bytes at offset; false unless all of them came.
bool readFileAt(ByteStream *file, uint64_t offset, uint8_t *out, std::size_t count) {
    if (offset > kLargestFile || !file->seek(file, static_cast<int32_t>(offset), 0)) return false;
    std::size_t done = 0;
    while (done < count) {
        uint32_t wanted = static_cast<uint32_t>(count - done > 0x10000 ? 0x10000 : count - done);
        uint32_t got = file->read(file, out + done, wanted);
        if (got == 0 || got > wanted) return false;
        done += got;
    }
    return true;
}

GsfInput *makeHostInput(ByteStream *file, gsf_off_t size, uint64_t patchAt, Recorder *recorder) {
    auto *input = static_cast<HostInput *>(g_object_new(hostInputType(), nullptr));
    if (!input) return nullptr;
    input->file = file;
    input->patchAt = patchAt;
    input->recorder = recorder;
    gsf_input_set_size(&input->base, size);
    return &input->base;
}

GsfInput *hostInputDup(GsfInput *source, GError **) {
    HostInput *from = hostInputOf(source);
    return makeHostInput(from->file, gsf_input_size(source), from->patchAt, from->recorder);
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
    if (self->recorder) self->recorder->note(offset, out, count);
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
    self->recorder = nullptr;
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
    ByteStream *file;  // open from openStorage to closeStorage
    bool kept;         // its tables are the kept ones (see Recorder)
    Recorder *recorder;
    GsfInput *input;
    GsfInfile *root;
    char *streamName;  // name that opened the open stream, null when none is open
    GsfInput *stream;  // the open stream
    uint64_t streamSize;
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

bool readableAt(ByteStream *file, uint64_t offset) {
    uint8_t byte;
    return readFileAt(file, offset, &byte, 1);
}

// The least offset in [low, high) at which no byte can be read, given that
// one can at low - 1 and none at high.
uint64_t endBetween(ByteStream *file, uint64_t low, uint64_t high) {
    while (low < high) {
        uint64_t middle = low + (high - low) / 2;
        if (readableAt(file, middle))
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

// The size of the data behind the host stream, which has no size method:
// the least offset at which no byte can be read. A compound file's header
// tells how many sectors its allocation table covers, so the end of a whole
// file lies within one table sector's reach below that bound, and the search
// reads only near the end (a host stream reads ahead from where it is asked).
uint64_t fileSize(ByteStream *file) {
    if (!readableAt(file, 0)) return 0;
    uint8_t header[0x30];
    uint64_t bound = 0, reach = 0;
    if (readFileAt(file, 0, header, sizeof header)) {
        const unsigned sectorShift = header[0x1E] | header[0x1F] << 8;
        const uint32_t tableSectors = littleEndian32(header + 0x2C);
        if (sectorShift >= 7 && sectorShift <= 16 && tableSectors < (1u << 22)) {
            reach = uint64_t{1} << (2 * sectorShift - 2);  // sectors per table sector × size
            bound = (uint64_t{tableSectors} * (reach >> sectorShift) + 1) << sectorShift;
        }
    }
    if (bound > 0 && bound <= kLargestFile && !readableAt(file, bound)) {
        const uint64_t low = bound > reach ? bound - reach : 1;
        if (readableAt(file, low - 1)) return endBetween(file, low, bound);
        return endBetween(file, 1, low);
    }
    uint64_t low = bound > 0 && bound <= kLargestFile ? bound + 1 : 1;
    uint64_t high = low;
    while (high <= kLargestFile && readableAt(file, high)) {
        low = high + 1;
        high = high * 2;
    }
    return endBetween(file, low, high > kLargestFile + 1 ? kLargestFile + 1 : high);
}

void closeOpenStream(OleStorage *storage) {
    std::free(storage->streamName);
    storage->streamName = nullptr;
    if (storage->stream) g_object_unref(storage->stream);
    storage->stream = nullptr;
    storage->streamSize = 0;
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
// off gives the bytes before the break, like a truncated plain file, and the
// stream ends there.
bool fillWindow(OleStorage *storage, uint64_t at) {
    const uint64_t start = at - at % kWindowBytes;
    uint64_t left = storage->streamSize - start;
    const uint32_t wanted = static_cast<uint32_t>(left < kWindowBytes ? left : kWindowBytes);
    storage->windowStart = start;
    storage->windowLength = 0;
    GsfInput *stream = storage->stream;
    // The stream's data is not part of the tables.
    struct Pause {
        Recorder *recorder;
        explicit Pause(Recorder *r) : recorder(r) {
            if (recorder) recorder->paused = true;
        }
        ~Pause() {
            if (recorder) recorder->paused = false;
        }
    } pause(storage->recorder);
    if (gsf_input_seek(stream, static_cast<gsf_off_t>(start), G_SEEK_SET)) return false;
    if (gsf_input_read(stream, wanted, storage->window)) {
        storage->windowLength = wanted;
        return true;
    }
    uint32_t got = 0;
    while (got < wanted) {
        uint32_t piece = wanted - got < kSmallestSector ? wanted - got : kSmallestSector;
        if (gsf_input_seek(stream, static_cast<gsf_off_t>(start + got), G_SEEK_SET) ||
            !gsf_input_read(stream, piece, storage->window + got))
            break;
        got += piece;
    }
    storage->windowLength = got;
    storage->streamSize = start + got;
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
    if (!buffer || !storage->stream) return 0;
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
    return done;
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

// The root directory entry never has siblings in a well-formed compound file.
// libgsf takes a sibling of the root as an entry without a parent and never
// frees it, so such links are read as "none" by libgsf (the offset of the
// eight bytes to patch, or kNoPatch); what only the root's siblings reached
// is then not found.
uint64_t rootEntrySiblings(ByteStream *file, uint64_t size) {
    constexpr uint64_t kEntrySize = 128;
    constexpr uint64_t kLeftSibling = 0x44;
    constexpr uint32_t kNoStream = 0xFFFFFFFF;
    uint8_t header[0x34];
    if (size < kSmallestFile || !readFileAt(file, 0, header, sizeof header)) return kNoPatch;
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

// The tables of the last storage, kept for the next one over the same host
// stream. One is enough: hosts read one workbook at a time.
struct KeptTables {
    ByteStream *file = nullptr;
    uint64_t size = 0;
    GsfInput *input = nullptr;
    GsfInfile *root = nullptr;
    // The last stream opened through these tables, and its entry: its chain
    // of sectors is part of the tables.
    GsfInput *child = nullptr;
    int childIndex = -1;
    Recorder recorder;
    bool inUse = false;

    void drop() {
        if (child) g_object_unref(child);
        if (root) g_object_unref(root);
        if (input) g_object_unref(input);
        recorder.clear();
        *this = KeptTables();
    }

    // The file still holds every byte the tables were built from.
    bool stillHold(ByteStream *stream, uint64_t streamSize) const {
        if (!root || inUse || recorder.overflow || stream != file || streamSize != size)
            return false;
        uint8_t *scratch = nullptr;
        std::size_t scratchSize = 0;
        bool same = true;
        for (std::size_t i = 0; same && i < recorder.count; ++i) {
            const ReadRecord &record = recorder.records[i];
            if (record.length > scratchSize) {
                void *grown = std::realloc(scratch, record.length);
                if (!grown) {
                    same = false;
                    break;
                }
                scratch = static_cast<uint8_t *>(grown);
                scratchSize = record.length;
            }
            same = readFileAt(stream, record.offset, scratch, record.length) &&
                   std::memcmp(scratch, record.bytes, record.length) == 0;
        }
        std::free(scratch);
        return same;
    }
};

KeptTables kept;
// Hosts on several threads may open storages at once; the kept tables serve
// one storage at a time.
std::mutex keptLock;

}  // namespace

namespace cfstore {

// The host pool goes unused: this library's memory is its own, and bounded by
// libgsf's tables (a few bytes per sector), the copy of the bytes they were
// built from, and one window.
OleStorage *openStorage(ByteStream *file, HostPool *) {
    if (!file || !file->open || !file->read || !file->seek || !file->close) return nullptr;
    prepareLibrary();
    std::lock_guard<std::mutex> guard(keptLock);
    if (!file->open(file)) return nullptr;
    auto *storage = new (std::nothrow) OleStorage();
    const uint64_t size = storage ? fileSize(file) : 0;
    if (storage && kept.stillHold(file, size)) {
        kept.inUse = true;
        storage->file = file;
        storage->kept = true;
        storage->recorder = &kept.recorder;
        storage->input = GSF_INPUT(g_object_ref(kept.input));
        storage->root = GSF_INFILE(g_object_ref(kept.root));
    } else if (storage) {
        // New tables, recorded to be kept, unless the kept ones are in use.
        const bool keep = !kept.inUse;
        if (keep) kept.drop();
        Recorder *recorder = keep ? &kept.recorder : nullptr;
        GsfInput *input = nullptr;
        GsfInfile *root = nullptr;
        if (size >= kSmallestFile)
            input = makeHostInput(file, static_cast<gsf_off_t>(size), rootEntrySiblings(file, size),
                                  recorder);
        if (input) {
            GError *failure = nullptr;
            root = gsf_infile_msole_new(input, &failure);
            if (failure) g_error_free(failure);
        }
        if (!root) {
            if (input) g_object_unref(input);
            if (keep) kept.drop();
            delete storage;
            file->close(file);
            return nullptr;
        }
        storage->file = file;
        storage->input = input;
        storage->root = root;
        if (keep) {
            kept.file = file;
            kept.size = size;
            kept.input = GSF_INPUT(g_object_ref(input));
            kept.root = GSF_INFILE(g_object_ref(root));
            kept.inUse = true;
            storage->kept = true;
            storage->recorder = &kept.recorder;
        }
    } else {
        file->close(file);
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

// The stream at that entry of the storage, from the kept tables when they
// hold it.
GsfInput *openChild(OleStorage *storage, int index) {
    std::lock_guard<std::mutex> guard(keptLock);
    if (storage->kept && kept.child && kept.childIndex == index)
        return GSF_INPUT(g_object_ref(kept.child));
    GsfInput *child = streamAt(storage->root, index);
    if (child && storage->kept) {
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
    closeOpenStream(storage);
    storage->stream = child;
    storage->streamSize = static_cast<uint64_t>(size);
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

// The name of the root storage's entry at index (0-based), or null past the
// last; the host asks it to say what a compound file holds instead.
const char *entryName(OleStorage *storage, int32_t index) {
    if (!storage || index < 0 || index >= gsf_infile_num_children(storage->root)) return nullptr;
    return gsf_infile_name_by_index(storage->root, index);
}

int32_t closeStorage(OleStorage *storage) {
    if (!storage) return 0;
    closeOpenStream(storage);
    g_object_unref(storage->root);
    g_object_unref(storage->input);
    if (storage->kept) {
        std::lock_guard<std::mutex> guard(keptLock);
        kept.inUse = false;
    }
    storage->file->close(storage->file);
    delete storage;
    return 1;
}

}  // namespace cfstore
