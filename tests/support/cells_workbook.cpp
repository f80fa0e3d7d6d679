/*
 * Takes one sheet through its whole life in the reader's function table: create, enumerate, open,
 * read, close, destroy. Each step runs only if the one before succeeded, and what was opened is
 * closed on the way out, so a failure shows as a false flag in the result. Texts are copied while
 * the sheet is still open.
 */
#include "support/cells_workbook.h"

#include "hostkit/host_environment.h"
#include "hostkit/memory_stream.h"
#include "hostkit/payload_arena.h"
#include "records/sheet_context.h"
#include "support/paths.h"
#include "wbr_reader.h"

namespace cellstest {

// The pointers lead into elements, in reading order, and hold only while this SheetRead lives and
// its vector is unchanged.
std::vector<const ReadElement *> SheetRead::cells() const {
    std::vector<const ReadElement *> found;
    for (const ReadElement &read : elements)
        if (read.element.kind == static_cast<uint32_t>(SheetElementKind::Cell))
            found.push_back(&read);
    return found;
}

const ReadElement *SheetRead::cellAt(uint32_t column, uint32_t row) const {
    // If two cells share a position, the first one read wins.
    for (const ReadElement *read : cells())
        if (read->element.cell.column == column && read->element.cell.row == row) return read;
    return nullptr;
}

SheetRead readSheet(const std::vector<uint8_t> &workbook, uint32_t sheetIndex) {
    SheetRead result;
    SheetReaderInterface table{};
    wbrGetSheetReaderInterface(&table);
    hostkit::HostEnvironment host;
    host.setOleLibraryPath(testsupport::cfstorePath());
    hostkit::MemoryStream file(workbook);
    hostkit::PayloadArena arena;
    HostServices *services = host.services();

    ReaderContext *reader = table.createReader(0, 0, file.stream(), services, 0, 0);
    // Without a reader both flags stay false and the live counts stay 0, unmeasured.
    if (!reader) return result;
    SheetList list{};
    if (table.enumerateSheets(reader, &list, 0) == 1 && sheetIndex < list.count) {
        result.listed = true;
        SheetContext *sheet =
            table.openSheet(reader, arena.handle(), list.entries[sheetIndex].offset,
                            hostkit::PayloadArena::allocator(), 0);
        if (sheet) {
            result.opened = true;
            // Counted before the first element is read, so it covers just what the open put in the
            // list.
            for (const wbr::AttributeNode *node = sheet->styles.attributes; node; node = node->next)
                ++result.attributeCount;
            // The bound stops a reader that never reports an end from hanging the test; the
            // elements read so far are kept.
            for (int guard = 0; guard < 1000000; ++guard) {
                ReadElement read;
                if (table.readSheetElement(sheet, &read.element) != 0) break;
                const uint32_t kind = read.element.kind;
                char *text = nullptr;
                if (kind == static_cast<uint32_t>(SheetElementKind::Cell))
                    text = read.element.cell.displayText;
                else if (kind == static_cast<uint32_t>(SheetElementKind::HeaderText) ||
                         kind == static_cast<uint32_t>(SheetElementKind::FooterText))
                    text = read.element.page.text;
                // hasText tells an empty text from a null one, which both leave the string empty.
                if (text) {
                    read.hasText = true;
                    read.text = text;
                }
                // Header and footer copies come from the host's pool.
                if (text && kind != static_cast<uint32_t>(SheetElementKind::Cell))
                    services->free(&services->pool, text);
                result.elements.push_back(read);
            }
            table.closeSheet(sheet);
        }
    }
    table.destroyReader(reader);
    // Measured after sheet and reader are gone but while the host still exists, so anything left
    // is what they failed to give back.
    result.liveBlocksAfterClose = host.pool().liveBlocks();
    result.liveLibrariesAfterClose = host.liveLibraries();
    return result;
}

}  // namespace cellstest
