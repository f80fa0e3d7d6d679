// The helper library's entry, GetOLEInterface, and the slots that work on the
// open stream alike on every platform.
#include <cstring>

#include "cfstore/storage_common.h"

namespace cfstore {

namespace {

int32_t closeStream(OleStorage *storage, const char *name) {
    OpenStream *open = storage ? openStreamOf(storage) : nullptr;
    if (!open || !open->name) return 0;
    if (name && !equalNamesIgnoringCase(name, open->name)) return 0;
    closeOpenStream(open);
    return 1;
}

ByteStream *streamObject(OleStorage *storage) {
    OpenStream *open = storage ? openStreamOf(storage) : nullptr;
    if (!open || !open->name) return nullptr;
    open->position = 0;
    return &open->base;
}

ByteStream *releaseStreamObject(OleStorage *storage) {
    if (storage) openStreamOf(storage)->position = 0;
    return nullptr;
}

}  // namespace

}  // namespace cfstore

// Exported by name; on Windows cfstore.def gives it ordinal 26 too.
#if defined(_WIN32)
#define CFSTORE_EXPORT
#else
#define CFSTORE_EXPORT __attribute__((visibility("default")))
#endif

extern "C" CFSTORE_EXPORT void WBR_CALL GetOLEInterface(OleStorageApi *table) {
    if (!table) return;
    std::memset(table, 0, sizeof *table);
    table->openStorage = &cfstore::openStorage;
    table->openStream = &cfstore::openStream;
    table->closeStorage = &cfstore::closeStorage;
    table->closeStream = &cfstore::closeStream;
    table->streamObject = &cfstore::streamObject;
    table->releaseStreamObject = &cfstore::releaseStreamObject;
}
