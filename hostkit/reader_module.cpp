/*
 * Gets a reader module's table of entry points from a shared library or from a function in the
 * program, and returns a module only when the entries that isComplete() asks for are filled. A
 * loaded library belongs to its ReaderModule from then on.
 */
#include "hostkit/reader_module.h"

#include <cstring>

#include "hostkit/shared_library.h"

namespace hostkit {

namespace {

const char kExportName[] = "wbrGetSheetReaderInterface";
constexpr uint16_t kExportOrdinal = 10;

// The entries every host calls; a table without one of them cannot be driven.
bool isComplete(const SheetReaderInterface &table) {
    return table.createReader && table.destroyReader && table.enumerateSheets && table.openSheet &&
           table.readSheetElement && table.closeSheet;
}

void setError(std::string *error, std::string text) {
    if (error) *error = std::move(text);
}

}  // namespace

std::unique_ptr<ReaderModule> ReaderModule::load(const std::string &path, std::string *error) {
    std::string reason;
    void *library = loadSharedLibrary(path, &reason);
    if (!library) {
        setError(error, "cannot load the reader module: " + reason);
        return nullptr;
    }
    // At its ordinal on Windows, by its name elsewhere.
    void *entry = sharedLibraryEntryAt(library, kExportOrdinal, kExportName);
    if (!entry) {
        // No module owns the library yet, so this path frees it itself.
        freeSharedLibrary(library);
        setError(error, "the reader module " + path + " does not export " + kExportName);
        return nullptr;
    }
    std::unique_ptr<ReaderModule> module(new ReaderModule());
    // Ownership passes before the table is checked, so the null return below unloads the library
    // through the destructor.
    module->library_ = library;
    // table_ starts zeroed: an entry the function leaves unset stays null, and isComplete() finds
    // it.
    reinterpret_cast<GetInterfaceFn>(entry)(&module->table_);
    if (!isComplete(module->table_)) {
        setError(error, "the reader module " + path + " fills an incomplete table");
        return nullptr;
    }
    return module;
}

std::unique_ptr<ReaderModule> ReaderModule::linked(GetInterfaceFn getInterface,
                                                   wbr::CellValueReader valueReader) {
    if (!getInterface) return nullptr;
    std::unique_ptr<ReaderModule> module(new ReaderModule());
    module->valueReader_ = valueReader;
    getInterface(&module->table_);
    if (!isComplete(module->table_)) return nullptr;
    return module;
}

// A loaded table's pointers lead into the library, so none may be called after this.
ReaderModule::~ReaderModule() {
    if (library_) freeSharedLibrary(library_);
}

}  // namespace hostkit
