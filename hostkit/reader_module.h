// The reader module as the host holds it: its table of entry points, taken
// either from a shared library or from a function linked into the program.
#ifndef HOSTKIT_READER_MODULE_H
#define HOSTKIT_READER_MODULE_H

#include <memory>
#include <string>

#include "cells/cell_value.h"
#include "wbr_reader.h"

namespace hostkit {

class ReaderModule {
public:
    using GetInterfaceFn = void (*)(SheetReaderInterface *table);

    // dlopen of the library and its "wbrGetSheetReaderInterface". Null with a
    // one-line reason in *error (when given) if the library cannot be loaded,
    // lacks the export or fills a table without the entries a host calls.
    static std::unique_ptr<ReaderModule> load(const std::string &path, std::string *error);
    // The table of a module linked into this program; null for a null function
    // or an incomplete table. valueReader: the linked core's cell values
    // (wbr::readCellValue), or null for the table alone.
    static std::unique_ptr<ReaderModule> linked(GetInterfaceFn getInterface,
                                                wbr::CellValueReader valueReader = nullptr);

    ReaderModule(const ReaderModule &) = delete;
    ReaderModule &operator=(const ReaderModule &) = delete;
    ~ReaderModule();  // unloads a loaded library

    const SheetReaderInterface &table() const { return table_; }
    // True when the table came from a shared library.
    bool isLoaded() const { return library_ != nullptr; }
    // The reader of the cell values beside the elements: only a core linked
    // into this program has one; a plugin loaded by path gives the elements
    // alone.
    wbr::CellValueReader valueReader() const { return valueReader_; }

private:
    ReaderModule() = default;

    SheetReaderInterface table_{};
    void *library_ = nullptr;
    wbr::CellValueReader valueReader_ = nullptr;
};

}  // namespace hostkit

#endif
