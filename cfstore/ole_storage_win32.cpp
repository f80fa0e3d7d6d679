// Compound files for the reader on Windows, read with the system's structured
// storage (ole32): the file's bytes are taken into memory at openStorage and
// opened as an IStorage over an ILockBytes on them; the one open stream is
// read whole from its IStream at openStream (cfstore/storage_common.h says
// why), so both platforms' helpers serve the reader alike.
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <new>

#include "cfstore/storage_common.h"
#include "cfstore/storage_slots.h"

using cfstore::Bytes;
using cfstore::kChunk;
using cfstore::kSmallestFile;

struct OleStorage {
    IStorage *root;
    std::size_t fileSize;  // no stream of the file can be longer
    cfstore::OpenStream open;
};

namespace {

// The storage over a copy of the file's bytes in a global memory block, which
// the ILockBytes frees when its last reference goes.
IStorage *openRootStorage(const Bytes &file) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, file.size);
    if (!block) return nullptr;
    void *bytes = GlobalLock(block);
    if (!bytes) {
        GlobalFree(block);
        return nullptr;
    }
    std::memcpy(bytes, file.data, file.size);
    GlobalUnlock(block);
    ILockBytes *lockBytes = nullptr;
    if (FAILED(CreateILockBytesOnHGlobal(block, TRUE, &lockBytes))) {
        GlobalFree(block);
        return nullptr;
    }
    // The size of an ILockBytes on a global block is that of the block, which
    // the system may have rounded up.
    ULARGE_INTEGER size;
    size.QuadPart = file.size;
    lockBytes->SetSize(size);
    IStorage *root = nullptr;
    HRESULT result = StgOpenStorageOnILockBytes(
        lockBytes, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &root);
    lockBytes->Release();  // the storage holds its own reference
    return SUCCEEDED(result) ? root : nullptr;
}

// The stream's bytes; a chain that breaks off gives the bytes before the
// break, like a truncated plain file.
bool readStream(IStream *stream, std::size_t limit, Bytes *out) {
    STATSTG info;
    if (FAILED(stream->Stat(&info, STATFLAG_NONAME))) return false;
    if (info.cbSize.QuadPart > limit) return false;
    std::size_t total = static_cast<std::size_t>(info.cbSize.QuadPart);
    if (total && !out->reserve(total)) return false;
    while (out->size < total) {
        std::size_t wanted = total - out->size;
        if (wanted > kChunk) wanted = kChunk;
        ULONG got = 0;
        HRESULT result = stream->Read(out->data + out->size, static_cast<ULONG>(wanted), &got);
        if (got > wanted) got = static_cast<ULONG>(wanted);
        out->size += got;
        if (FAILED(result) || got < wanted) break;
    }
    return true;
}

}  // namespace

namespace cfstore {

// The host pool goes unused: this library's memory is its own (the process
// heap, through malloc and the system's storage), bounded by twice the file's
// size plus the storage's tables.
OleStorage *openStorage(ByteStream *file, HostPool *) {
    if (!file) return nullptr;
    Bytes bytes;
    if (!readWholeFile(file, &bytes) || bytes.size < kSmallestFile) {
        bytes.release();
        return nullptr;
    }
    IStorage *root = openRootStorage(bytes);
    std::size_t fileSize = bytes.size;
    bytes.release();
    if (!root) return nullptr;
    // From calloc rather than operator new: the library links no C++
    // runtime support beyond what the compiler inlines, and so nothing of it
    // takes memory at load that FreeLibrary would not give back.
    void *block = std::calloc(1, sizeof(OleStorage));
    if (!block) {
        root->Release();
        return nullptr;
    }
    auto *storage = new (block) OleStorage();
    storage->root = root;
    storage->fileSize = fileSize;
    initOpenStream(&storage->open);
    return storage;
}

int32_t openStream(OleStorage *storage, const char *name) {
    if (!storage || !name) return 0;
    // Stream names are at most 31 characters; the two the reader asks for
    // are ASCII.
    wchar_t wide[32];
    std::size_t length = std::strlen(name);
    if (length == 0 || length >= sizeof wide / sizeof wide[0]) return 0;
    for (std::size_t i = 0; i <= length; ++i) wide[i] = static_cast<unsigned char>(name[i]);
    IStream *stream = nullptr;
    // A storage of that name is no stream: OpenStream refuses it.
    if (FAILED(
            storage->root->OpenStream(wide, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &stream)))
        return 0;
    Bytes data;
    bool ok = readStream(stream, storage->fileSize, &data);
    stream->Release();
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
    storage->root->Release();
    storage->~OleStorage();
    std::free(storage);
    return 1;
}

int32_t closeStream(OleStorage *storage, const char *name) {
    OpenStream *open = storage ? &storage->open : nullptr;
    if (!open || !open->name) return 0;
    if (name && !equalNamesIgnoringCase(name, open->name)) return 0;
    closeOpenStream(open);
    return 1;
}

ByteStream *streamObject(OleStorage *storage) {
    OpenStream *open = storage ? &storage->open : nullptr;
    if (!open || !open->name) return nullptr;
    open->position = 0;
    return &open->base;
}

ByteStream *releaseStreamObject(OleStorage *storage) {
    if (storage) storage->open.position = 0;
    return nullptr;
}

// The host asks it to say what a compound file holds instead of a workbook
// stream; this helper does not list the storage's entries.
const char *entryName(OleStorage *, int32_t) { return nullptr; }

}  // namespace cfstore
