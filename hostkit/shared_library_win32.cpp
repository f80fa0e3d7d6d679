#include "hostkit/shared_library.h"

#include <windows.h>

#include "hostkit/windows_text.h"

namespace hostkit {

void *loadSharedLibrary(const std::string &path, std::string *error) {
    std::wstring wide = widePath(path);
    // The libraries that this one imports come from its own folder and the
    // system's; never from the current folder.
    HMODULE library = LoadLibraryExW(
        wide.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!library && GetLastError() == ERROR_INVALID_PARAMETER)  // systems before those flags
        library = LoadLibraryExW(wide.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!library && error) *error = path + ": " + systemMessage(GetLastError());
    return reinterpret_cast<void *>(library);
}

void *sharedLibraryEntry(void *library, const char *name) {
    return reinterpret_cast<void *>(GetProcAddress(static_cast<HMODULE>(library), name));
}

void *sharedLibraryEntryAt(void *library, uint16_t ordinal, const char *) {
    return reinterpret_cast<void *>(
        GetProcAddress(static_cast<HMODULE>(library), MAKEINTRESOURCEA(ordinal)));
}

bool freeSharedLibrary(void *library) { return FreeLibrary(static_cast<HMODULE>(library)) != 0; }

}  // namespace hostkit
