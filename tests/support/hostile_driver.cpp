/*
 * Runs one workbook through the reader's function table and records what came out and what was
 * left behind. runWorkbook sets up host, stream and payload arena, arms the requested failures,
 * creates the reader, takes the sheet list, has readSheet open, read and close the sheets, and
 * takes the leak figures after destroyReader. Pool limits and moving reallocs work by swapping the
 * host's pool functions for wrappers that share one global state. describe turns a kept element
 * into the line on which comparisons of runs rest.
 */
#include "support/hostile_driver.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "hostkit/compound_writer.h"
#include "hostkit/host_environment.h"
#include "hostkit/memory_stream.h"
#include "hostkit/payload_arena.h"
#include "records/sheet_context.h"
#include "wbr_reader.h"

namespace hostile {

namespace {

// The pool functions of the host environment, wrapped to refuse what would
// take the live bytes beyond a limit, or to move every block that realloc
// grows. One run at a time, on one thread.
struct PoolWrapping {
    std::size_t limit = 0;  // 0: none
    bool tablesBeyondLimit = false;
    bool copyingRealloc = false;
    uint64_t movedBytes = 0;  // copied by the moving realloc
    // The host's own functions, saved by wrapPool; the wrappers forward to them.
    void *(*alloc)(HostPool *, uint32_t) = nullptr;
    void (*free)(HostPool *, void *) = nullptr;
    void *(*realloc)(HostPool *, void *, uint32_t) = nullptr;
    void *(*calloc)(HostPool *, uint32_t, uint32_t) = nullptr;
};
PoolWrapping wrapping;

// Holds only for a pool whose impl is the host kit's CountingPool, as the wrappers assume.
hostkit::CountingPool &poolOf(HostPool *pool) {
    return *static_cast<hostkit::CountingPool *>(pool->impl);
}

// The sum is taken in 64 bits, so a huge request cannot wrap round and seem to fit.
bool withinLimit(HostPool *pool, uint64_t more) {
    return !wrapping.limit || poolOf(pool).liveBytes() + more <= wrapping.limit;
}

void *wrappedAlloc(HostPool *pool, uint32_t size) {
    return withinLimit(pool, size) ? wrapping.alloc(pool, size) : nullptr;
}
void *wrappedRealloc(HostPool *pool, void *block, uint32_t size) {
    // The whole new size is added to the live bytes, with the old block still counted. With a
    // limit of 1000 and 600 live, growing a block from 400 to 500 is refused, because 600 + 500
    // exceeds 1000.
    if (!withinLimit(pool, size)) return nullptr;
    void *grown = wrapping.realloc(pool, block, size);
    if (!grown || !wrapping.copyingRealloc) return grown;
    void *moved = wrapping.alloc(pool, size);
    // The resized block is still valid when no second one can be had, so the call succeeds without
    // a move.
    if (!moved) return grown;
    // Copying size bytes is within bounds because both blocks have the new size. The resized block
    // is freed only afterwards, and the caller must use the returned address.
    std::memcpy(moved, grown, size);
    wrapping.movedBytes += size;
    wrapping.free(pool, grown);
    return moved;
}
void *wrappedCalloc(HostPool *pool, uint32_t count, uint32_t size) {
    // Tables are recognised by their entry count, not by their size in bytes.
    const bool table = wrapping.tablesBeyondLimit && count >= wbr::kRowIndexEntries;
    // The product needs 64 bits: 65,536 entries of 65,536 bytes would come to 0 in 32 bits and
    // pass the limit.
    return table || withinLimit(pool, uint64_t{count} * size) ? wrapping.calloc(pool, count, size)
                                                              : nullptr;
}

void wrapPool(HostServices *services, std::size_t limit, bool tablesBeyondLimit,
              bool copyingRealloc) {
    wrapping.limit = limit;
    wrapping.tablesBeyondLimit = tablesBeyondLimit;
    wrapping.copyingRealloc = copyingRealloc;
    wrapping.movedBytes = 0;
    // The originals must be saved before the wrappers go in. A second call on the same services
    // would save the wrappers themselves, which would then call each other without end. The free
    // function is not replaced.
    wrapping.alloc = services->alloc;
    wrapping.free = services->free;
    wrapping.realloc = services->realloc;
    wrapping.calloc = services->calloc;
    services->alloc = &wrappedAlloc;
    services->realloc = &wrappedRealloc;
    services->calloc = &wrappedCalloc;
}

uint64_t rowNodesOf(const SheetContext *ctx) {
    uint64_t count = 0;
    for (const wbr::RowHeightNode *node = ctx->layout.rowHeights; node; node = node->next) ++count;
    return count;
}

// Every call yields at most one element: the sheet info, a column run per
// column, a row per row node made at open, header, footer, and one cell per
// record of at least four bytes; then the call that ends the stream.
uint64_t elementBound(const SheetContext *ctx, std::size_t fileSize) {
    // With a file of 4000 bytes and 3 row nodes this is 1 + 3 + 2 + 1000 + 1 = 1007 calls, plus
    // kColumnLimit.
    return 1 + wbr::kColumnLimit + rowNodesOf(ctx) + 2 + fileSize / 4 + 1;
}

const char *textOf(const SheetElement &element) {
    switch (static_cast<SheetElementKind>(element.kind)) {
        case SheetElementKind::HeaderText:
        case SheetElementKind::FooterText: return element.page.text;
        case SheetElementKind::Cell: return element.cell.displayText;
        default: return nullptr;
    }
}

// Expects run.offset to be set and fills in the rest. If the sheet does not open, the calls, the
// bound and the close result stay 0.
void readSheet(const SheetReaderInterface &table, ReaderContext *reader,
               hostkit::HostEnvironment &env, hostkit::PayloadArena &arena, std::size_t fileSize,
               bool keepElements, SheetRun &run) {
    SheetContext *sheet = table.openSheet(reader, arena.handle(), run.offset, arena.allocator(), 0);
    run.opened = sheet != nullptr;
    if (!sheet) return;
    // Taken before the first read, while the row list is as the open left it.
    run.bound = elementBound(sheet, fileSize);
    HostServices *host = env.services();
    // One record for the whole sheet, as hosts keep it, filled first with a
    // pattern so that a field the reader leaves alone shows the same in every
    // run.
    SheetElement element;
    std::memset(&element, 0xA5, sizeof element);
    for (;;) {
        // Tested before the call, so exactly bound calls are allowed. A stream that needs them all
        // still ends normally, because its ending call is part of the bound.
        if (run.calls == run.bound) {
            run.unbounded = true;
            break;
        }
        ++run.calls;
        // A nonzero result ends the stream, and the record is not looked at after it.
        if (table.readSheetElement(sheet, &element) != 0) break;
        const char *text = textOf(element);
        if (keepElements) {
            ElementCopy copy;
            copy.element = element;
            copy.hasText = text != nullptr;
            // The text has to be copied now: page texts are freed at the end of this pass and
            // payloads after the sheet is closed.
            if (text) copy.text = text;
            run.elements.push_back(std::move(copy));
        } else if (text) {
            // Touch every byte, so that an unterminated text shows.
            volatile std::size_t length = std::strlen(text);
            (void)length;
        }
        // Header and footer copies come from the host pool and are the host's.
        bool pageText = element.kind == static_cast<uint32_t>(SheetElementKind::HeaderText) ||
                        element.kind == static_cast<uint32_t>(SheetElementKind::FooterText);
        if (pageText && element.page.text) host->free(&host->pool, element.page.text);
    }
    run.closeResult = table.closeSheet(sheet);
    // Comes after closeSheet and empties the arena before the next sheet uses it.
    arena.releaseAll();
}

}  // namespace

// Judges only leaks, endless streams and failed closes. A reader that was not created or a sheet
// that did not open is no problem in itself.
std::string RunResult::problem() const {
    std::string out;
    if (liveBlocks != 0) out += "pool holds " + poolReport + " after destroyReader; ";
    if (liveLibraries != 0)
        out += std::to_string(liveLibraries) + " helper library load(s) not freed; ";
    for (const SheetRun &sheet : sheets) {
        if (sheet.unbounded)
            out += "sheet at " + std::to_string(sheet.offset) + " did not end within " +
                   std::to_string(sheet.bound) + " calls; ";
        // An unopened sheet was never closed, so its result says nothing.
        if (sheet.opened && sheet.closeResult != 0)
            out += "closeSheet gave " + std::to_string(sheet.closeResult) + "; ";
    }
    return out;
}

RunResult runWorkbook(const std::vector<uint8_t> &file, const RunOptions &options) {
    RunResult result;
    SheetReaderInterface table{};
    wbrGetSheetReaderInterface(&table);

    hostkit::HostEnvironment env;
    if (!options.oleLibraryPath.empty()) env.setOleLibraryPath(options.oleLibraryPath);
    // The wrappers must be in place before createReader receives the services.
    if (options.poolByteLimit || options.copyingRealloc)
        wrapPool(env.services(), options.poolByteLimit, options.lookupTablesBeyondLimit,
                 options.copyingRealloc);
    hostkit::MemoryStream stream(file);
    hostkit::PayloadArena arena;
    // Armed before the reader exists, so that the work of createReader counts towards the nth
    // call.
    if (options.failPoolAt) env.pool().failAllocation(options.failPoolAt);
    if (options.failPayloadAt) arena.failAllocation(options.failPayloadAt);
    if (options.failReadAt) stream.failRead(options.failReadAt);
    if (options.failSeekAt) stream.failSeek(options.failSeekAt);

    ReaderContext *reader = table.createReader(0, 0, stream.stream(), env.services(), 0, 0);
    result.created = reader != nullptr;
    if (reader) {
        SheetList list;
        for (int i = 0; i < options.enumerations; ++i) {
            // Each enumeration starts from a zeroed list, and only the last result and list are
            // used. With no enumerations the result stays 0 and the list is not read.
            std::memset(&list, 0, sizeof list);
            result.enumerated = table.enumerateSheets(reader, &list, 0);
        }
        if (result.enumerated == 1) {
            result.listedCount = list.count;
            // A count without entries adds no names or offsets, though listedCount still keeps it.
            for (uint32_t i = 0; list.entries && i < list.count; ++i) {
                const SheetEntry &entry = list.entries[i];
                result.sheetNames.emplace_back(entry.name, strnlen(entry.name, sizeof entry.name));
                result.sheetOffsets.push_back(entry.offset);
            }
        }
        for (uint32_t offset : result.sheetOffsets) {
            SheetRun run;
            run.offset = offset;
            run.listed = true;
            result.sheets.push_back(std::move(run));
        }
        // An extra offset equal to a listed one gets a run of its own, told apart by listed being
        // false.
        for (uint32_t offset : options.extraOffsets) {
            SheetRun run;
            run.offset = offset;
            result.sheets.push_back(std::move(run));
        }
        // The vector is complete by now, so the references into it stay valid while the sheets are
        // read.
        for (SheetRun &run : result.sheets) {
            readSheet(table, reader, env, arena, file.size(), options.keepElements, run);
            result.totalCalls += run.calls;
        }
        table.destroyReader(reader);
    }
    // Read only after destroyReader, so blocks still live here were not given back by the reader
    // or the driver.
    result.liveBlocks = env.pool().liveBlocks();
    if (result.liveBlocks) result.poolReport = env.pool().report();
    result.liveLibraries = env.liveLibraries();
    result.poolAttempts = env.pool().attempts();
    result.peakPoolBytes = env.pool().peakBytes();
    result.payloadAttempts = arena.attempts();
    result.readAttempts = stream.reads();
    result.seekAttempts = stream.seeks();
    // The global counter is reset only by wrapPool, so without copyingRealloc it could hold the
    // bytes of an earlier run.
    result.reallocMovedBytes = options.copyingRealloc ? wrapping.movedBytes : 0;
    return result;
}

std::vector<uint32_t> offsetsFromInput(const uint8_t *data, std::size_t size) {
    std::vector<uint32_t> out{0};
    if (size >= 4) {
        // Little-endian. The top byte is widened to unsigned first, because shifting a value of
        // 128 or more by 24 would not fit an int.
        uint32_t raw = data[size - 4] | data[size - 3] << 8 | data[size - 2] << 16 |
                       static_cast<uint32_t>(data[size - 1]) << 24;
        out.push_back(raw);
        // The remainder runs from 0 to size, the position just past the end included. For 10 bytes
        // ending in 25, 0, 0, 0 the raw offset is 25 and the folded one 25 % 11 = 3.
        out.push_back(static_cast<uint32_t>(raw % (size + 1)));
    }
    return out;
}

std::vector<uint8_t> wrapAsCompound(const std::vector<uint8_t> &stream, const std::string &name) {
    return hostkit::writeCompoundFile({{name, stream}});
}

std::string describe(const ElementCopy &copy) {
    const SheetElement &e = copy.element;
    // A longer line is cut at 511 characters plus the terminator. Pointer values are left out, so
    // runs with different addresses can give equal lines.
    char line[512];
    switch (static_cast<SheetElementKind>(e.kind)) {
        case SheetElementKind::SheetInfo: {
            const SheetInfoPayload &i = e.info;
            // The precision in %.32s ends the face after 32 characters, even without a terminator.
            std::snprintf(line, sizeof line,
                          "info rows=%u cols=%u print=%u,%u default=%u,%u page=%u,%u,%u,%u,%u "
                          "font=%.32s/%u fill=%08x",
                          i.rowCount, i.columnCount, i.printFlag1, i.printFlag2,
                          i.defaultColumnWidth, i.defaultRowHeight, i.pageValue1, i.pageValue2,
                          i.pageValue3, i.pageValue4, i.pageValue5, i.defaultFont.face,
                          i.defaultFont.size, i.sheetFill);
            break;
        }
        case SheetElementKind::ColumnWidthRun:
        case SheetElementKind::RowHeight:
            std::snprintf(
                line, sizeof line, "%s %u-%u size=%d",
                e.kind == static_cast<uint32_t>(SheetElementKind::RowHeight) ? "row" : "columns",
                e.range.rangeFirst, e.range.rangeLast, e.range.rangeSize);
            break;
        case SheetElementKind::HeaderText:
        case SheetElementKind::FooterText:
            // The quotes tell an empty text from a null one, which shows as (null). The temporary
            // string lives until snprintf has returned.
            std::snprintf(
                line, sizeof line, "%s %s",
                e.kind == static_cast<uint32_t>(SheetElementKind::HeaderText) ? "header" : "footer",
                copy.hasText ? ("\"" + copy.text + "\"").c_str() : "(null)");
            break;
        case SheetElementKind::Cell: {
            const CellPayload &c = e.cell;
            // Without a font the name is printed empty and the size as 0, so that leftovers in the
            // reused record do not show.
            std::snprintf(line, sizeof line,
                          "cell %u,%u %s align=%04x fill=%08x text=%08x borders=%u font=%u:%.32s/"
                          "%u code=%u,%u",
                          c.column, c.row,
                          copy.hasText ? ("\"" + copy.text + "\"").c_str() : "(null)", c.alignFlags,
                          c.fillColor, c.textColor, c.hasBorders, c.hasFont,
                          c.hasFont ? c.font.face : "", c.hasFont ? c.font.size : 0, c.cellCode,
                          c.cellSubCode);
            break;
        }
        default: std::snprintf(line, sizeof line, "kind %u", e.kind); break;
    }
    return line;
}

}  // namespace hostile
