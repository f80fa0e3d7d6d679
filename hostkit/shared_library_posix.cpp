/*
 * Loads a library with dlopen and finds its entries by name with dlsym, both on the handle that
 * freeSharedLibrary later releases.
 */
#include "hostkit/shared_library.h"

#include <dlfcn.h>

namespace hostkit {

void *loadSharedLibrary(const std::string &path, std::string *error) {
    // Clears any earlier error, so that the text read below belongs to this dlopen.
    dlerror();
    void *library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library && error) {
        const char *reason = dlerror();
        *error = reason ? reason : "cannot load " + path;
    }
    return library;
}

void *sharedLibraryEntry(void *library, const char *name) { return dlsym(library, name); }

void *sharedLibraryEntryAt(void *library, uint16_t, const char *name) {
    return dlsym(library, name);
}

bool freeSharedLibrary(void *library) { return dlclose(library) == 0; }

}  // namespace hostkit
