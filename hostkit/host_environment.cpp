#include "hostkit/host_environment.h"

#include <cstdint>
#include <cstring>
#include <new>

#include "hostkit/shared_library.h"
#include "hostkit/text_case.h"
#include "wbr_ole.h"

namespace hostkit {

namespace {

CountingPool &poolOf(HostPool *pool) { return *static_cast<CountingPool *>(pool->impl); }

bool equalsIgnoringCase(const char *a, const char *b) {
    for (; *a && *b; ++a, ++b)
        if (lowerCase1252(static_cast<unsigned char>(*a)) !=
            lowerCase1252(static_cast<unsigned char>(*b)))
            return false;
    return *a == *b;
}

}  // namespace

HostEnvironment::HostEnvironment() {
    // The host's own first slot leads back from the table to this object.
    services_.hostSlot0[0] = this;
    services_.loadLibrary = &HostEnvironment::loadLibrary;
    services_.getEntryPoint = &HostEnvironment::getEntryPoint;
    services_.freeLibrary = &HostEnvironment::freeLibrary;
    services_.pool.impl = &pool_;
    services_.alloc = &HostEnvironment::poolAlloc;
    services_.free = &HostEnvironment::poolFree;
    services_.realloc = &HostEnvironment::poolRealloc;
    services_.calloc = &HostEnvironment::poolCalloc;
    services_.lowerCase = &HostEnvironment::lowerCase;
    services_.upperCase = &HostEnvironment::upperCase;
    pool_.setByteLimit(kDefaultPoolByteLimit);
    // Room for any text of one record, so that case conversion does not
    // allocate while the reader waits for it.
    caseBuffer_.reserve(kCaseBufferBytes);
}

HostEnvironment::~HostEnvironment() {
    if (libraryLoads_ > 0 || heldLibrary_) {
        holds_ = holds_ > 0 ? 1 : 0;
        forgetCompoundFile(nullptr);
    }
}

void HostEnvironment::holdCompoundHelper() {
    if (!heldLibrary_ && !oleLibraryPath_.empty()) {
        std::string ignored;
        heldLibrary_ = loadSharedLibrary(oleLibraryPath_, &ignored);
    }
    if (heldLibrary_) ++holds_;
}

void HostEnvironment::forgetCompoundFile(ByteStream *file) {
    // The host's own load, or one for the call when it holds none.
    std::string ignored;
    void *library = heldLibrary_;
    if (!library && !oleLibraryPath_.empty())
        library = loadSharedLibrary(oleLibraryPath_, &ignored);
    if (!library) return;
    if (auto entry =
            reinterpret_cast<OleGetInterfaceFn>(sharedLibraryEntry(library, WBR_OLE_ENTRY_NAME))) {
        OleStorageApi api{};
        entry(&api);
        if (api.forgetFile) api.forgetFile(file);
    }
    if (library != heldLibrary_ || (holds_ > 0 && --holds_ == 0)) {
        freeSharedLibrary(library);
        if (library == heldLibrary_) heldLibrary_ = nullptr;
    }
}

const char *HostEnvironment::convertCase(const char *text, bool upper) {
    ++caseConversions_;
    if (!text) text = "";
    try {
        caseBuffer_.assign(text);
        convertCase1252(caseBuffer_, upper);
    } catch (const std::bad_alloc &) {
        // No room for the copy: the text as it stands is still a text.
        return text;
    }
    return caseBuffer_.c_str();
}

HostEnvironment &HostEnvironment::of(HostServices *services) {
    return *static_cast<HostEnvironment *>(services->hostSlot0[0]);
}

int32_t HostEnvironment::loadLibrary(HostServices *host, const char *fileName, void **outHandle) {
    try {
        return of(host).load(fileName, outHandle);
    } catch (const std::bad_alloc &) {
        return 0;  // the message could not be kept; the load fails all the same
    }
}

int32_t HostEnvironment::load(const char *fileName, void **outHandle) {
    HostEnvironment &env = *this;
    // Only the one helper name is honoured, and only at its configured path:
    // the host never searches the working directory or the workbook's folder.
    if (!fileName || !outHandle || !equalsIgnoringCase(fileName, WBR_OLE_LIBRARY_NAME)) {
        env.lastLoadError_ = "no library of that name: " + std::string(fileName ? fileName : "");
        return 0;
    }
    if (env.oleLibraryPath_.empty()) {
        env.lastLoadError_ = "no path is configured for " WBR_OLE_LIBRARY_NAME;
        return 0;
    }
    void *handle = loadSharedLibrary(env.oleLibraryPath_, &env.lastLoadError_);
    if (!handle) return 0;
    env.lastLoadError_.clear();
    const bool first = env.liveLibraries() == 0;
    ++env.libraryLoads_;
    *outHandle = handle;
    if (first) {
        // The helper's counts of stream calls and bytes, for the read budget.
        OleStorageApi api{};
        if (auto entry =
                reinterpret_cast<OleGetInterfaceFn>(sharedLibraryEntry(handle, WBR_OLE_ENTRY_NAME)))
            entry(&api);
        env.calls_.loaded(api.streamCalls);
        env.bytes_.loaded(api.streamBytes);
    }
    return 1;
}

void *HostEnvironment::getEntryPoint(HostServices *, void *library, const char *nameOrOrdinal) {
    if (!library) return nullptr;
    // Values below 0x10000 are ordinals, as on the reader's native platform;
    // the helper's entry is the only one this host knows.
    if (reinterpret_cast<uintptr_t>(nameOrOrdinal) < 0x10000) {
        if (reinterpret_cast<uintptr_t>(nameOrOrdinal) != WBR_OLE_ENTRY_ORDINAL) return nullptr;
        return sharedLibraryEntryAt(library, WBR_OLE_ENTRY_ORDINAL, WBR_OLE_ENTRY_NAME);
    }
    return sharedLibraryEntry(library, nameOrOrdinal);
}

int32_t HostEnvironment::freeLibrary(HostServices *host, void *library) {
    if (!library) return 0;
    HostEnvironment &env = of(host);
    ++env.libraryFrees_;
    if (env.liveLibraries() == 0) {
        env.calls_.freed();
        env.bytes_.freed();
    }
    return freeSharedLibrary(library) ? 1 : 0;
}

void *HostEnvironment::poolAlloc(HostPool *pool, uint32_t size) {
    return poolOf(pool).allocate(size, false);
}

void HostEnvironment::poolFree(HostPool *pool, void *block) { poolOf(pool).release(block); }

void *HostEnvironment::poolRealloc(HostPool *pool, void *block, uint32_t size) {
    return poolOf(pool).reallocate(block, size);
}

void *HostEnvironment::poolCalloc(HostPool *pool, uint32_t count, uint32_t size) {
    uint64_t total = static_cast<uint64_t>(count) * size;
    if (total > UINT32_MAX) return nullptr;
    return poolOf(pool).allocate(static_cast<std::size_t>(total), true);
}

const char *HostEnvironment::lowerCase(HostServices *host, const char *text) {
    return of(host).convertCase(text, false);
}

const char *HostEnvironment::upperCase(HostServices *host, const char *text) {
    return of(host).convertCase(text, true);
}

unsigned char lowerCase1252(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c + 32);
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<unsigned char>(c + 32);
    switch (c) {
        case 0x8A: return 0x9A;  // S caron
        case 0x8C: return 0x9C;  // OE
        case 0x8E: return 0x9E;  // Z caron
        case 0x9F: return 0xFF;  // Y diaeresis
        default: return c;
    }
}

unsigned char upperCase1252(unsigned char c) {
    if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 32);
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<unsigned char>(c - 32);
    switch (c) {
        case 0x9A: return 0x8A;
        case 0x9C: return 0x8C;
        case 0x9E: return 0x8E;
        case 0xFF: return 0x9F;
        default: return c;
    }
}

}  // namespace hostkit
