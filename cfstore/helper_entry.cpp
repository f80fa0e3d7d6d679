// The helper library's entry, GetOLEInterface: the same table on every
// platform, filled with that platform's slots.
#include <cstring>

#include "cfstore/storage_slots.h"

// Exported by name (and on Windows at ordinal 26, see cfstore.def).
extern "C"
#if !defined(_WIN32)
    __attribute__((visibility("default")))
#endif
    void
    GetOLEInterface(OleStorageApi *table) {
    if (!table) return;
    std::memset(table, 0, sizeof *table);
    table->openStorage = &cfstore::openStorage;
    table->entryName = &cfstore::entryName;
    table->openStream = &cfstore::openStream;
    table->closeStorage = &cfstore::closeStorage;
    table->closeStream = &cfstore::closeStream;
    table->streamObject = &cfstore::streamObject;
    table->releaseStreamObject = &cfstore::releaseStreamObject;
}
