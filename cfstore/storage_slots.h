// The slots of the helper's table that each platform's helper defines
// (ole_storage_gsf.cpp over libgsf, ole_storage_win32.cpp over the system's
// structured storage); helper_entry.cpp fills the table with them.
#ifndef CFSTORE_STORAGE_SLOTS_H
#define CFSTORE_STORAGE_SLOTS_H

#include <cstdint>

#include "wbr_ole.h"

namespace cfstore {

OleStorage *openStorage(ByteStream *file, HostPool *pool);
int32_t openStream(OleStorage *storage, const char *name);
int32_t closeStorage(OleStorage *storage);
int32_t closeStream(OleStorage *storage, const char *name);
ByteStream *streamObject(OleStorage *storage);
ByteStream *releaseStreamObject(OleStorage *storage);
// The name of the root storage's entry at index, or null past the last (or
// where the platform's helper cannot tell).
const char *entryName(OleStorage *storage, int32_t index);
// Reads and seeks made on this library's stream objects since it was loaded,
// and the bytes those reads delivered.
uint64_t streamCalls();
uint64_t streamBytes();
// Drops what the library keeps of the file behind that host stream.
void forgetFile(ByteStream *file);
// Non-zero once reading the open stream met the end of its sectors before
// its declared size.
int32_t streamBroken(OleStorage *storage);

}  // namespace cfstore

#endif
