#include "conversion/xlsx_writer_library.h"

#include <dlfcn.h>

namespace wbrconv {

namespace {

struct Loaded {
    XlsxWriterLibrary entries{};
    bool ok = false;
    std::string error;
};

Loaded load() {
    Loaded loaded;
    // By the name the build linked against, found where the dynamic linker
    // finds the libraries a program names: the same library, only later.
    dlerror();
    void *library = dlopen(WBR_XLSXWRITER_SONAME, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char *reason = dlerror();
        loaded.error = std::string("cannot load " WBR_XLSXWRITER_SONAME ": ") +
                       (reason ? reason : "no reason given");
        return loaded;
    }
#define WBR_XLSX_ENTRY_LOAD(name)                                                     \
    loaded.entries.name = reinterpret_cast<decltype(&::name)>(dlsym(library, #name)); \
    if (!loaded.entries.name) {                                                       \
        loaded.error = WBR_XLSXWRITER_SONAME " lacks " #name;                         \
        return loaded;                                                                \
    }
    WBR_XLSX_ENTRIES(WBR_XLSX_ENTRY_LOAD)
#undef WBR_XLSX_ENTRY_LOAD
    // Kept loaded for the process: its formats and sheets may outlive a call.
    loaded.ok = true;
    return loaded;
}

}  // namespace

const XlsxWriterLibrary *xlsxWriterLibrary(std::string *error) {
    static const Loaded loaded = load();
    if (!loaded.ok) {
        if (error) *error = loaded.error;
        return nullptr;
    }
    return &loaded.entries;
}

}  // namespace wbrconv
