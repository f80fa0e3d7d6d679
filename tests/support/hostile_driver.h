// Drives the reader over one workbook the way a host does (enumerate, then
// open, read to the end and close every listed sheet, then destroy) and checks
// what a damaged or hostile file must never cause: a leak in the host pool, a
// helper library left loaded, or an element stream that does not end.
// Used by the sweeps, the regression replay and the fuzz targets alike, so it
// depends on nothing but the host kit and the module.
#ifndef TESTS_SUPPORT_HOSTILE_DRIVER_H
#define TESTS_SUPPORT_HOSTILE_DRIVER_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "wbr_element.h"

namespace hostile {

struct RunOptions {
    // Also opened, after the listed sheets: offsets a hostile host might pass.
    std::vector<uint32_t> extraOffsets;
    // enumerateSheets calls before the sheets are read; the last list counts.
    int enumerations = 1;
    // Keep a copy of every element (sweeps compare runs); fuzzers leave it off.
    bool keepElements = true;
    // The file that "cfstore.dll" stands for; empty: compound files cannot open.
    std::string oleLibraryPath;
    // 1-based: the nth pool or payload allocation of the run fails; 0 for none.
    uint64_t failPoolAt = 0;
    uint64_t failPayloadAt = 0;
    // 1-based: the nth read or seek of the input stream fails; 0 for none.
    uint64_t failReadAt = 0;
    uint64_t failSeekAt = 0;
    // Refuse pool allocations once this many bytes are live (0: no limit), so
    // that a file asking for huge amounts of memory meets a refusal, as it
    // would in a host with a bounded pool.
    std::size_t poolByteLimit = 0;
    // With a limit: blocks of 65,536 entries (the row index, the table of
    // large attribute ids) are still granted, so that a pool bounded for the
    // lists has room for the lookup tables.
    bool lookupTablesBeyondLimit = false;
    // A pool whose realloc always moves the block and copies it, as many
    // pool allocators do, rather than growing it in place.
    bool copyingRealloc = false;
};

struct ElementCopy {
    SheetElement element;  // text pointers are not valid after the run
    bool hasText = false;  // display, header or footer text was not null
    std::string text;
};

struct SheetRun {
    uint32_t offset = 0;
    bool listed = false;  // from the sheet list, not an extra offset
    bool opened = false;
    uint64_t calls = 0;      // readSheetElement calls, the last one included
    uint64_t bound = 0;      // calls allowed for this sheet
    bool unbounded = false;  // the stream did not end within the bound
    int32_t closeResult = 0;
    std::vector<ElementCopy> elements;
};

struct RunResult {
    bool created = false;
    int32_t enumerated = 0;
    uint32_t listedCount = 0;
    std::vector<std::string> sheetNames;
    std::vector<uint32_t> sheetOffsets;
    std::vector<SheetRun> sheets;
    std::size_t liveBlocks = 0;  // in the host pool after destroyReader
    std::string poolReport;
    int liveLibraries = 0;  // helper libraries loaded and not freed
    uint64_t poolAttempts = 0;
    std::size_t peakPoolBytes = 0;
    uint64_t payloadAttempts = 0;
    uint64_t readAttempts = 0;  // of the input stream
    uint64_t seekAttempts = 0;
    uint64_t totalCalls = 0;
    uint64_t reallocMovedBytes = 0;  // with copyingRealloc: bytes its moves copied

    // Empty when the run is sound; otherwise what went wrong.
    std::string problem() const;
};

RunResult runWorkbook(const std::vector<uint8_t> &file, const RunOptions &options);

// Offsets a careless or hostile host might pass to openSheet, taken from an
// input as the fuzz targets take them: 0, the input's last four bytes as they
// stand, and the same folded into the input's size.
std::vector<uint32_t> offsetsFromInput(const uint8_t *data, std::size_t size);

// A compound file holding `stream` as its only stream, under `name`; empty
// when the writer refuses.
std::vector<uint8_t> wrapAsCompound(const std::vector<uint8_t> &stream,
                                    const std::string &name = "PerfectOffice_MAIN");

// One line naming an element and its fields, for messages and comparisons.
std::string describe(const ElementCopy &copy);

}  // namespace hostile

#endif
