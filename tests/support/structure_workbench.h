// A reference host, one input stream and a reader through the module's table,
// for the sheet list, open and close tests.
#ifndef TESTS_SUPPORT_STRUCTURE_WORKBENCH_H
#define TESTS_SUPPORT_STRUCTURE_WORKBENCH_H

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "hostkit/host_environment.h"
#include "hostkit/memory_stream.h"
#include "hostkit/payload_arena.h"
#include "hostkit/record_builder.h"
#include "records/sheet_context.h"
#include "wbr_reader.h"

namespace structuretest {

struct Workbench {
    explicit Workbench(std::vector<uint8_t> bytes = {});
    ~Workbench();
    Workbench(const Workbench &) = delete;
    Workbench &operator=(const Workbench &) = delete;

    // Through the table; the reader is created on first use.
    int enumerate(SheetList *list);
    SheetContext *open(uint32_t sheetOffset);
    int32_t close(SheetContext *sheet);
    // Destroys the reader now (the destructor does it otherwise).
    void destroy();

    hostkit::HostEnvironment host;
    hostkit::MemoryStream file;
    hostkit::PayloadArena arena;
    SheetReaderInterface table{};
    ReaderContext *reader = nullptr;
    // The host table the reader is created with; host's own unless replaced
    // before the first call.
    HostServices *readerHost = nullptr;
};

// One sheet opened from a workbook of oneSheetWorkbook(); closed on leaving.
struct OpenedSheet {
    OpenedSheet(const std::vector<uint8_t> &workbookRecords,
                const std::vector<uint8_t> &sheetRecords);
    ~OpenedSheet();
    OpenedSheet(const OpenedSheet &) = delete;
    OpenedSheet &operator=(const OpenedSheet &) = delete;

    // Closes now; true when the pool then holds the reader alone.
    bool closeAndCheck();

    Workbench bench;
    SheetContext *sheet = nullptr;
};

// The row-height list from its head as (row, height) pairs.
std::vector<std::pair<int, int>> rowHeightNodes(const SheetContext *sheet);

// BOF, then the given workbook-level records, then one sheet (number 0) with
// the given sheet records, an end-of-sheet and an end-of-file record. The
// offset of the sheet's beginning-of-sheet record goes to *sheetOffset.
std::vector<uint8_t> oneSheetWorkbook(const std::vector<uint8_t> &workbookRecords,
                                      const std::vector<uint8_t> &sheetRecords,
                                      uint32_t *sheetOffset);

}  // namespace structuretest

#endif
