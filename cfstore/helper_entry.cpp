// The helper library's entry, GetOLEInterface: the same table on every
// platform, filled with that platform's slots.
#include <cstring>

#include "cfstore/storage_slots.h"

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
    table->entryName = &cfstore::entryName;
    table->openStream = &cfstore::openStream;
    table->closeStorage = &cfstore::closeStorage;
    table->closeStream = &cfstore::closeStream;
    table->streamObject = &cfstore::streamObject;
    table->releaseStreamObject = &cfstore::releaseStreamObject;
    table->streamCalls = &cfstore::streamCalls;
    table->streamBytes = &cfstore::streamBytes;
    table->forgetFile = &cfstore::forgetFile;
    table->streamBroken = &cfstore::streamBroken;
}
