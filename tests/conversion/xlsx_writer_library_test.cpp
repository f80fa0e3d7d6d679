// libxlsxwriter is loaded the first time XLSX is written, not at start-up.
#include "conversion/xlsx_writer_library.h"

#include <gtest/gtest.h>
#include <link.h>

#include <cstring>
#include <string>

namespace {

// Walks the loaded shared objects to see whether libxlsxwriter is among them, once while statics
// are initialized and again after the first request for its entry table.
bool xlsxWriterLoaded() {
    bool found = false;
    dl_iterate_phdr(
        [](dl_phdr_info *info, size_t, void *data) {
            // The reported name is a path, so the soname is looked for inside it.
            if (info->dlpi_name && std::strstr(info->dlpi_name, WBR_XLSXWRITER_SONAME))
                *static_cast<bool *>(data) = true;
            return 0;
        },
        &found);
    return found;
}

// Before any test runs.
const bool loadedAtStart = xlsxWriterLoaded();

TEST(XlsxWriterLibrary, LoadsOnFirstUseWithEveryEntry) {
    EXPECT_FALSE(loadedAtStart);
    std::string error;
    const wbrconv::XlsxWriterLibrary *library = wbrconv::xlsxWriterLibrary(&error);
    ASSERT_NE(library, nullptr) << error;
    EXPECT_TRUE(xlsxWriterLoaded());
#define WBR_XLSX_ENTRY_CHECK(name) EXPECT_NE(library->name, nullptr) << #name;
    // Expands to one check per entry of the list, so a symbol left unresolved is reported by name.
    WBR_XLSX_ENTRIES(WBR_XLSX_ENTRY_CHECK)
#undef WBR_XLSX_ENTRY_CHECK
    EXPECT_EQ(wbrconv::xlsxWriterLibrary(nullptr), library);  // once a process
}

}  // namespace
