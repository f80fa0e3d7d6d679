/*
 * Drives the reader through its function table, over a stream, host and arena that the workbench
 * owns. The reader is created by whichever of enumerate or open runs first, and then serves each
 * later call until destroy. OpenedSheet builds on this: it fills the stream, opens one sheet and
 * closes it before its workbench goes away.
 */
#include "support/structure_workbench.h"

namespace structuretest {

Workbench::Workbench(std::vector<uint8_t> bytes) : file(std::move(bytes)) {
    wbrGetSheetReaderInterface(&table);
    readerHost = host.services();
}

Workbench::~Workbench() { destroy(); }

void Workbench::destroy() {
    // Clearing the pointer makes a second destroy harmless, and lets a later enumerate or open
    // create a new reader.
    if (reader) table.destroyReader(reader);
    reader = nullptr;
}

int Workbench::enumerate(SheetList *list) {
    if (!reader) reader = table.createReader(0, 0, file.stream(), readerHost, 0, 0);
    return table.enumerateSheets(reader, list, 0);
}

SheetContext *Workbench::open(uint32_t sheetOffset) {
    // Creation waits until here so that a test can still replace readerHost or the file's data
    // after construction.
    if (!reader) reader = table.createReader(0, 0, file.stream(), readerHost, 0, 0);
    return table.openSheet(reader, arena.handle(), sheetOffset, hostkit::PayloadArena::allocator(),
                           0);
}

int32_t Workbench::close(SheetContext *sheet) { return table.closeSheet(sheet); }

OpenedSheet::OpenedSheet(const std::vector<uint8_t> &workbookRecords,
                         const std::vector<uint8_t> &sheetRecords) {
    uint32_t offset = 0;
    // The bench was built with an empty file; the data has to be in place before open, which
    // creates the reader on that stream.
    bench.file.setData(oneSheetWorkbook(workbookRecords, sheetRecords, &offset));
    sheet = bench.open(offset);
}

OpenedSheet::~OpenedSheet() {
    // This body runs before the members are destroyed, so the sheet is closed while its reader
    // still exists.
    if (sheet) bench.close(sheet);
}

bool OpenedSheet::closeAndCheck() {
    if (sheet) bench.close(sheet);
    // Keeps the destructor from closing the same sheet again.
    sheet = nullptr;
    return bench.host.pool().liveBlocks() == 1 && !bench.file.isOpen();
}

std::vector<std::pair<int, int>> rowHeightNodes(const SheetContext *sheet) {
    std::vector<std::pair<int, int>> nodes;
    for (const wbr::RowHeightNode *node = sheet->layout.rowHeights; node; node = node->next)
        nodes.emplace_back(node->row, node->height);
    return nodes;
}

std::vector<uint8_t> oneSheetWorkbook(const std::vector<uint8_t> &workbookRecords,
                                      const std::vector<uint8_t> &sheetRecords,
                                      uint32_t *sheetOffset) {
    hostkit::RecordBuilder book;
    book.beginFile().raw(workbookRecords);
    // Read before beginSheet appends anything, so it is the position where the sheet's first
    // record will start.
    if (sheetOffset) *sheetOffset = book.offset();
    book.beginSheet(0).raw(sheetRecords).endSheet().endFile();
    return book.bytes();
}

}  // namespace structuretest
