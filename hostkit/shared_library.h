// Loading a library of code by its path, the platform's way: dlopen on
// POSIX systems, LoadLibrary on Windows. Only the path given is loaded;
// nothing is looked up in the current folder or the library search path.
#ifndef HOSTKIT_SHARED_LIBRARY_H
#define HOSTKIT_SHARED_LIBRARY_H

#include <cstdint>
#include <string>

namespace hostkit {

// The library's handle, or null with the system's reason in *error (when
// given). `path` should be absolute.
void *loadSharedLibrary(const std::string &path, std::string *error);
// The entry point of that name, or null.
void *sharedLibraryEntry(void *library, const char *name);
// The entry point at that ordinal; where libraries have no ordinals (POSIX),
// the entry of `name`, which the ordinal stands for.
void *sharedLibraryEntryAt(void *library, uint16_t ordinal, const char *name);
// True when the handle was released.
bool freeSharedLibrary(void *library);

}  // namespace hostkit

#endif
