/*
 * Reads the first sheet of an in-memory workbook through a reader module's function table and
 * records time, counts, pool use and, on request, a digest of all elements. The host side
 * (services, stream and arena) is created anew for each read, so runs share no pool figures. The
 * calls follow a fixed order: create the reader, list the sheets, open, read to the end, close,
 * destroy. A second function times the floor walk over the same bytes, which gives callers their
 * base for ratios.
 */
#include "bench/module_run.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "bench/floor_walk.h"
#include "hostkit/host_environment.h"
#include "hostkit/memory_stream.h"
#include "hostkit/payload_arena.h"
#include "wbr_reader.h"

namespace bench {

namespace {

constexpr uint32_t kCellKind = 15;
constexpr uint32_t kHeaderKind = 13;
constexpr uint32_t kFooterKind = 14;

// FNV-1a over bytes.
void mix(uint64_t &hash, const void *bytes, std::size_t size) {
    const auto *p = static_cast<const unsigned char *>(bytes);
    for (std::size_t i = 0; i < size; ++i) hash = (hash ^ p[i]) * 0x100000001B3ull;
}

// Hashes the element's raw bytes with the text pointer cleared, since addresses differ from run to
// run, and then the text itself with its terminating zero.
void mixElement(uint64_t &hash, const SheetElement &element) {
    SheetElement copy;
    std::memcpy(&copy, &element, sizeof copy);
    const char *text = nullptr;
    if (element.kind == kCellKind) {
        text = element.cell.displayText;
        copy.cell.displayText = nullptr;
    } else if (element.kind == kHeaderKind || element.kind == kFooterKind) {
        text = element.page.text;
        copy.page.text = nullptr;
    }
    mix(hash, &copy, sizeof copy);
    if (text) mix(hash, text, std::strlen(text) + 1);
}

}  // namespace

ModuleRun readFirstSheet(const std::vector<uint8_t> &workbook, std::size_t sampleCells, bool digest,
                         const SheetReaderInterface *module) {
    ModuleRun run;
    SheetReaderInterface table{};
    if (module)
        table = *module;
    else
        wbrGetSheetReaderInterface(&table);

    hostkit::HostEnvironment env;
    HostServices *host = env.services();
    hostkit::MemoryStream stream(workbook);
    hostkit::PayloadArena arena;

    ReaderContext *reader = table.createReader(0, 0, stream.stream(), host, 0, 0);
    if (!reader) {
        run.error = "createReader failed";
        return run;
    }
    SheetList list{};
    if (table.enumerateSheets(reader, &list, 0) != 1 || list.count == 0 || !list.entries) {
        run.error = "enumerateSheets found no sheet";
        table.destroyReader(reader);
        return run;
    }
    const uint32_t offset = list.entries[0].offset;

    SheetElement element;
    // Zeroed so that bytes the module never writes are the same in every run and cannot change the
    // digest.
    std::memset(&element, 0, sizeof element);

    // Creating the reader and listing the sheets stay outside the timed part.
    const auto start = std::chrono::steady_clock::now();
    SheetContext *sheet =
        table.openSheet(reader, arena.handle(), offset, hostkit::PayloadArena::allocator(), 0);
    run.digest = 0xCBF29CE484222325ull;
    if (sheet) {
        // Zero means that an element was delivered; any other result ends the loop.
        while (table.readSheetElement(sheet, &element) == 0) {
            ++run.elements;
            if (digest) mixElement(run.digest, element);
            if (element.kind == kCellKind) {
                ++run.cells;
                if (const char *text = element.cell.displayText) {
                    const std::size_t length = std::strlen(text);
                    run.textBytes += length;
                    if (run.firstTexts.size() < sampleCells)
                        run.firstTexts.emplace_back(text, length);
                } else {
                    ++run.textless;
                    if (run.firstTexts.size() < sampleCells) run.firstTexts.emplace_back("(none)");
                }
            } else if ((element.kind == kHeaderKind || element.kind == kFooterKind) &&
                       element.page.text) {
                // Header and footer copies come from the host pool.
                host->free(&host->pool, element.page.text);
                // Cleared so that the freed pointer cannot be taken for a new text on a later
                // pass.
                element.page.text = nullptr;
            }
            // Frees what the sheet allocated for this element, so hashing and copying its text
            // must come before.
            arena.releaseAll();
        }
        table.closeSheet(sheet);
    }
    const auto stop = std::chrono::steady_clock::now();

    run.seconds = std::chrono::duration<double>(stop - start).count();
    // The reader must be gone before the pool is examined, or its own live blocks would count as
    // leaked.
    table.destroyReader(reader);
    run.peakPoolBytes = env.pool().peakBytes();
    run.leakedBlocks = env.pool().liveBlocks();
    if (!sheet)
        run.error = "openSheet failed";
    else
        run.ok = true;
    return run;
}

double floorWalkSeconds(const std::vector<uint8_t> &workbook) {
    std::size_t seen = 0;
    const auto start = std::chrono::steady_clock::now();
    bench::floorWalk(workbook.data(), workbook.size(),
                     [&](std::string_view piece) { seen += piece.size(); });
    const auto stop = std::chrono::steady_clock::now();
    if (seen == 0) std::printf("    the floor wrote nothing\n");
    return std::chrono::duration<double>(stop - start).count();
}

}  // namespace bench
