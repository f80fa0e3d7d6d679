// Compound files for the reader on Windows, read with the system's structured
// storage (ole32): the file's bytes are taken into memory and opened as an
// IStorage over an ILockBytes of the helper's own on them; the open stream is read whole from its
// IStream, so that a damaged chain shows when the stream opens and the stream
// object serves the reader from memory. The image of the file (its bytes, the
// storage over them and the stream read last) is kept while the host's file
// keeps its identity (storage_common.h), as the libgsf helper keeps its
// tables: opening the storage once per sheet costs a few reads of the host's
// stream, not a copy of the file and a new storage.
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <new>

#include "cfstore/storage_common.h"
#include "cfstore/storage_slots.h"

using cfstore::Bytes;
using cfstore::FileIdentity;
using cfstore::kChunk;

namespace {

// The names of the root storage's entries in UTF-8, for entryName.
struct EntryNames {
    char **names = nullptr;
    int32_t count = 0;
    bool listed = false;

    void release() {
        for (int32_t i = 0; i < count; ++i) std::free(names[i]);
        std::free(names);
        *this = EntryNames();
    }
};

// One file as the storages over it share it. From calloc rather than
// operator new: the library links no C++ runtime support beyond what the
// compiler inlines, and so nothing of it takes memory at load that
// FreeLibrary would not give back.
struct FileImage {
    FileIdentity identity;
    IStorage *root;
    std::size_t fileSize;  // no stream of the file can be longer
    char *streamName;      // the stream read last, whose bytes `stream` holds
    Bytes stream;
    bool streamCut;  // its chain ended before its declared size
    EntryNames entries;
    int users;  // the storages over it, and one while it is the kept image
};

void releaseImage(FileImage *image) {
    if (!image || --image->users > 0) return;
    image->root->Release();
    std::free(image->streamName);
    image->stream.release();
    image->entries.release();
    image->~FileImage();
    std::free(image);
}

// The kept image and the lock over it and over every image's users: hosts on
// several threads may open storages at once.
SRWLOCK keptLock = SRWLOCK_INIT;
FileImage *kept = nullptr;
// The identity of the file a storage is opened over; large, and only used
// under the lock.
FileIdentity identity;

struct Guard {
    Guard() { AcquireSRWLockExclusive(&keptLock); }
    ~Guard() { ReleaseSRWLockExclusive(&keptLock); }
    Guard(const Guard &) = delete;
    Guard &operator=(const Guard &) = delete;
};

// The file's bytes as the system's storage reads them, an ILockBytes laid out
// by hand (the table of methods first) rather than a C++ class, whose
// abstract base would bring in runtime support that takes memory at load. A
// read that runs past the end of the file fails whole, as the libgsf
// helper's reads of the host's stream do, so that no byte outside the file
// is taken for one of its tables or streams.
struct FileBytes;

struct FileBytesMethods {
    HRESULT(STDMETHODCALLTYPE *queryInterface)(FileBytes *, REFIID, void **);
    ULONG(STDMETHODCALLTYPE *addRef)(FileBytes *);
    ULONG(STDMETHODCALLTYPE *release)(FileBytes *);
    HRESULT(STDMETHODCALLTYPE *readAt)(FileBytes *, ULARGE_INTEGER, void *, ULONG, ULONG *);
    HRESULT(STDMETHODCALLTYPE *writeAt)(FileBytes *, ULARGE_INTEGER, const void *, ULONG, ULONG *);
    HRESULT(STDMETHODCALLTYPE *flush)(FileBytes *);
    HRESULT(STDMETHODCALLTYPE *setSize)(FileBytes *, ULARGE_INTEGER);
    HRESULT(STDMETHODCALLTYPE *lockRegion)(FileBytes *, ULARGE_INTEGER, ULARGE_INTEGER, DWORD);
    HRESULT(STDMETHODCALLTYPE *unlockRegion)(FileBytes *, ULARGE_INTEGER, ULARGE_INTEGER, DWORD);
    HRESULT(STDMETHODCALLTYPE *stat)(FileBytes *, STATSTG *, DWORD);
};

struct FileBytes {
    const FileBytesMethods *methods;  // first, where COM finds it
    LONG references;
    Bytes bytes;
};

HRESULT STDMETHODCALLTYPE fileBytesQueryInterface(FileBytes *self, REFIID id, void **out) {
    // IUnknown and ILockBytes: {0000000[0A]-0000-0000-C000-000000000046}.
    static const GUID kUnknown = {0, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
    static const GUID kLockBytes = {0xA, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
    if (!out) return E_POINTER;
    if (std::memcmp(&id, &kUnknown, sizeof id) != 0 &&
        std::memcmp(&id, &kLockBytes, sizeof id) != 0) {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    *out = self;
    InterlockedIncrement(&self->references);
    return S_OK;
}

ULONG STDMETHODCALLTYPE fileBytesAddRef(FileBytes *self) {
    return static_cast<ULONG>(InterlockedIncrement(&self->references));
}

ULONG STDMETHODCALLTYPE fileBytesRelease(FileBytes *self) {
    const LONG left = InterlockedDecrement(&self->references);
    if (left == 0) {
        self->bytes.release();
        std::free(self);
    }
    return static_cast<ULONG>(left);
}

HRESULT STDMETHODCALLTYPE fileBytesReadAt(FileBytes *self, ULARGE_INTEGER offset, void *out,
                                          ULONG count, ULONG *read) {
    if (read) *read = 0;
    const Bytes &bytes = self->bytes;
    if (offset.QuadPart > bytes.size || count > bytes.size - offset.QuadPart)
        return STG_E_READFAULT;
    std::memcpy(out, bytes.data + offset.QuadPart, count);
    if (read) *read = count;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE fileBytesWriteAt(FileBytes *, ULARGE_INTEGER, const void *, ULONG,
                                           ULONG *written) {
    if (written) *written = 0;
    return STG_E_ACCESSDENIED;
}

HRESULT STDMETHODCALLTYPE fileBytesFlush(FileBytes *) { return S_OK; }

HRESULT STDMETHODCALLTYPE fileBytesSetSize(FileBytes *, ULARGE_INTEGER) {
    return STG_E_ACCESSDENIED;
}

HRESULT STDMETHODCALLTYPE fileBytesRegion(FileBytes *, ULARGE_INTEGER, ULARGE_INTEGER, DWORD) {
    return STG_E_INVALIDFUNCTION;
}

HRESULT STDMETHODCALLTYPE fileBytesStat(FileBytes *self, STATSTG *info, DWORD) {
    if (!info) return STG_E_INVALIDPOINTER;
    std::memset(info, 0, sizeof *info);
    info->type = STGTY_LOCKBYTES;
    info->cbSize.QuadPart = self->bytes.size;
    info->grfMode = STGM_READ | STGM_SHARE_EXCLUSIVE;
    return S_OK;
}

const FileBytesMethods kFileBytesMethods = {
    &fileBytesQueryInterface, &fileBytesAddRef, &fileBytesRelease, &fileBytesReadAt,
    &fileBytesWriteAt,        &fileBytesFlush,  &fileBytesSetSize, &fileBytesRegion,
    &fileBytesRegion,         &fileBytesStat,
};

// The storage over the file's whole sectors, which the storage holds while
// it lives.
IStorage *openRootStorage(ByteStream *file, const FileIdentity &identity) {
    Bytes bytes;
    if (!cfstore::readWholeFile(file, &bytes)) {
        bytes.release();
        return nullptr;
    }
    const uint64_t shown = cfstore::wholeSectorsSize(identity.bytes, identity.size);
    if (bytes.size > shown) bytes.size = static_cast<std::size_t>(shown);
    auto *lockBytes = static_cast<FileBytes *>(std::calloc(1, sizeof(FileBytes)));
    if (!lockBytes) {
        bytes.release();
        return nullptr;
    }
    lockBytes->methods = &kFileBytesMethods;
    lockBytes->references = 1;
    lockBytes->bytes = bytes;
    IStorage *root = nullptr;
    HRESULT result =
        StgOpenStorageOnILockBytes(reinterpret_cast<ILockBytes *>(lockBytes), nullptr,
                                   STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &root);
    fileBytesRelease(lockBytes);  // the storage holds its own reference
    return SUCCEEDED(result) ? root : nullptr;
}

FileImage *newImage(ByteStream *file, const FileIdentity &identity) {
    IStorage *root = openRootStorage(file, identity);
    if (!root) return nullptr;
    void *block = std::calloc(1, sizeof(FileImage));
    if (!block) {
        root->Release();
        return nullptr;
    }
    auto *image = new (block) FileImage();
    std::memcpy(&image->identity, &identity, sizeof identity);
    image->root = root;
    image->fileSize = static_cast<std::size_t>(identity.size);
    image->users = 1;
    return image;
}

// Reads `wanted` bytes at `at` of the stream into out; false unless all came.
bool readStreamAt(IStream *stream, uint64_t at, uint8_t *out, std::size_t wanted) {
    LARGE_INTEGER to;
    to.QuadPart = static_cast<LONGLONG>(at);
    ULONG got = 0;
    return SUCCEEDED(stream->Seek(to, STREAM_SEEK_SET, nullptr)) &&
           SUCCEEDED(stream->Read(out, static_cast<ULONG>(wanted), &got)) && got == wanted;
}

// The stream's bytes; a chain that breaks off, or runs out of the file, gives
// the bytes before the first that cannot be read, like a truncated plain
// file, and *cut says so.
bool readStream(IStream *stream, std::size_t limit, Bytes *out, bool *cut) {
    STATSTG info;
    if (FAILED(stream->Stat(&info, STATFLAG_NONAME))) return false;
    if (info.cbSize.QuadPart > limit) return false;
    std::size_t total = static_cast<std::size_t>(info.cbSize.QuadPart);
    if (total && !out->reserve(total)) return false;
    while (out->size < total) {
        std::size_t wanted = total - out->size;
        if (wanted > kChunk) wanted = kChunk;
        if (readStreamAt(stream, out->size, out->data + out->size, wanted)) {
            out->size += wanted;
            continue;
        }
        // The longest part of the chunk that reads whole.
        std::size_t low = 0, high = wanted;
        while (low + 1 < high) {
            const std::size_t middle = low + (high - low) / 2;
            if (readStreamAt(stream, out->size, out->data + out->size, middle))
                low = middle;
            else
                high = middle;
        }
        if (low && !readStreamAt(stream, out->size, out->data + out->size, low)) low = 0;
        out->size += low;
        break;
    }
    *cut = out->size < total;
    return true;
}

// Makes the named stream the image's stream read last; false when the root
// storage has no stream of that name or it cannot be read.
bool readNamedStream(FileImage *image, const char *name) {
    if (image->streamName && cfstore::equalNamesIgnoringCase(name, image->streamName)) return true;
    // Stream names are at most 31 characters; the two the reader asks for
    // are ASCII.
    wchar_t wide[32];
    std::size_t length = std::strlen(name);
    if (length == 0 || length >= sizeof wide / sizeof wide[0]) return false;
    for (std::size_t i = 0; i <= length; ++i) wide[i] = static_cast<unsigned char>(name[i]);
    IStream *stream = nullptr;
    // A storage of that name is no stream: OpenStream refuses it.
    if (FAILED(
            image->root->OpenStream(wide, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &stream)))
        return false;
    Bytes data;
    bool cut = false;
    bool read = readStream(stream, image->fileSize, &data, &cut);
    stream->Release();
    auto *copy = static_cast<char *>(read ? std::malloc(length + 1) : nullptr);
    if (!copy) {
        data.release();
        return false;
    }
    std::memcpy(copy, name, length + 1);
    std::free(image->streamName);
    image->stream.release();
    image->streamName = copy;
    image->stream = data;
    image->streamCut = cut;
    return true;
}

// The root storage's entry names, listed once.
void listEntries(FileImage *image) {
    EntryNames &entries = image->entries;
    if (entries.listed) return;
    entries.listed = true;
    IEnumSTATSTG *list = nullptr;
    if (FAILED(image->root->EnumElements(0, nullptr, 0, &list))) return;
    STATSTG info;
    ULONG fetched = 0;
    while (list->Next(1, &info, &fetched) == S_OK && fetched == 1) {
        char *name = nullptr;
        if (info.pwcsName) {
            int bytes =
                WideCharToMultiByte(CP_UTF8, 0, info.pwcsName, -1, nullptr, 0, nullptr, nullptr);
            name = bytes > 0 ? static_cast<char *>(std::malloc(bytes)) : nullptr;
            if (name)
                WideCharToMultiByte(CP_UTF8, 0, info.pwcsName, -1, name, bytes, nullptr, nullptr);
            CoTaskMemFree(info.pwcsName);
        }
        void *grown =
            name ? std::realloc(entries.names, (entries.count + 1) * sizeof(char *)) : nullptr;
        if (!grown) {
            std::free(name);
            break;
        }
        entries.names = static_cast<char **>(grown);
        entries.names[entries.count++] = name;
    }
    list->Release();
}

}  // namespace

struct OleStorage {
    FileImage *image;
    char *openName;  // name that opened the open stream, null when none is open
    cfstore::OpenStream open;
};

namespace cfstore {

// The host pool goes unused: this library's memory is its own (the process
// heap, through malloc and the system's storage), bounded by the file's size
// twice (its image and the stream read last) plus the storage's tables.
OleStorage *openStorage(ByteStream *file, HostPool *) {
    if (!file || !file->open || !file->read || !file->seek || !file->close) return nullptr;
    void *block = std::calloc(1, sizeof(OleStorage));
    if (!block) return nullptr;
    auto *storage = new (block) OleStorage();
    initOpenStream(&storage->open);
    Guard guard;
    if (file->open(file)) {
        if (identity.take(file, fileSize(file)) && headerFitsFile(identity.bytes, identity.size)) {
            if (kept && kept->users == 1 && kept->identity.same(identity)) {
                storage->image = kept;
                ++kept->users;
            } else if ((storage->image = newImage(file, identity)) != nullptr) {
                // Kept in place of the last one, unless that one is in use.
                if (!kept || kept->users == 1) {
                    releaseImage(kept);
                    kept = storage->image;
                    ++kept->users;
                }
            }
        }
        file->close(file);
    }
    if (!storage->image) {
        storage->~OleStorage();
        std::free(storage);
        return nullptr;
    }
    return storage;
}

int32_t openStream(OleStorage *storage, const char *name) {
    if (!storage || !name) return 0;
    FileImage *image = storage->image;
    std::size_t length = std::strlen(name);
    auto *copy = static_cast<char *>(std::malloc(length + 1));
    if (!copy) return 0;
    std::memcpy(copy, name, length + 1);
    Guard guard;
    // The stream that opens replaces any stream still open; one that does
    // not open leaves the open one as it was.
    if (!readNamedStream(image, name)) {
        std::free(copy);
        return 0;
    }
    std::free(storage->openName);
    storage->openName = copy;
    showOpenStream(&storage->open, image->stream.data, image->stream.size, image->streamCut);
    return 1;
}

int32_t closeStorage(OleStorage *storage) {
    if (!storage) return 0;
    closeOpenStream(&storage->open);
    std::free(storage->openName);
    {
        Guard guard;
        releaseImage(storage->image);
    }
    storage->~OleStorage();
    std::free(storage);
    return 1;
}

int32_t closeStream(OleStorage *storage, const char *name) {
    if (!storage || !storage->openName) return 0;
    if (name && !equalNamesIgnoringCase(name, storage->openName)) return 0;
    closeOpenStream(&storage->open);
    std::free(storage->openName);
    storage->openName = nullptr;
    return 1;
}

ByteStream *streamObject(OleStorage *storage) {
    if (!storage || !storage->openName) return nullptr;
    storage->open.position = 0;
    return &storage->open.base;
}

ByteStream *releaseStreamObject(OleStorage *storage) {
    if (storage) storage->open.position = 0;
    return nullptr;
}

const char *entryName(OleStorage *storage, int32_t index) {
    if (!storage || index < 0) return nullptr;
    Guard guard;
    listEntries(storage->image);
    const EntryNames &entries = storage->image->entries;
    return index < entries.count ? entries.names[index] : nullptr;
}

uint64_t streamCalls() { return openStreamCalls(); }

uint64_t streamBytes() { return openStreamBytes(); }

int32_t streamBroken(OleStorage *storage) { return storage && storage->open.broken ? 1 : 0; }

void forgetFile(ByteStream *file) {
    Guard guard;
    if (!file || !kept || kept->identity.file != file) return;
    releaseImage(kept);
    kept = nullptr;
}

}  // namespace cfstore

// At FreeLibrary (not at the end of the process, whose memory goes with it)
// the kept image is given back.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
    if (reason == DLL_PROCESS_DETACH && !reserved && kept) {
        releaseImage(kept);
        kept = nullptr;
    }
    return TRUE;
}
