/*
 * Reads a workbook through the reader's function table and writes what comes back as text, one
 * line for each element, so that two runs can be compared. dumpElementStreams creates a reader,
 * lists the sheets, then opens, reads and closes each in turn before destroying the reader. The
 * host's counts of live blocks and libraries go into the text too, so memory that is not given
 * back changes the dump. digestOf shortens such a text to 16 hex digits.
 */
#include "support/element_dump.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "hostkit/host_environment.h"
#include "hostkit/memory_stream.h"
#include "hostkit/payload_arena.h"
#include "support/paths.h"
#include "wbr_reader.h"

namespace testsupport {

namespace {

// Stops a damaged workbook that never ends its sheet from running forever.
constexpr int kElementLimit = 2000000;

// Declared apart from its definition to carry the format attribute, which lets the compiler check
// the arguments against the format as it does for printf.
void add(std::string &out, const char *format, ...) __attribute__((format(printf, 2, 3)));
void add(std::string &out, const char *format, ...) {
    // One call adds at most 511 characters and cuts the rest, so text of unknown length goes
    // through addText, which appends it piece by piece.
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    out += line;
}

// Null is written as null without quotes, which keeps it apart from an empty text. Quotes,
// backslashes and bytes outside printable ASCII become hex escapes, so an element stays on one
// line: a line feed shows as \x0A.
void addText(std::string &out, const char *label, const char *text) {
    if (!text) {
        add(out, " %s=null", label);
        return;
    }
    add(out, " %s=\"", label);
    for (const char *c = text; *c; ++c) {
        // Where char is signed, a byte from 0x80 up would be negative and print as eight hex
        // digits instead of two.
        const auto byte = static_cast<unsigned char>(*c);
        if (byte < 0x20 || byte >= 0x7F || byte == '"' || byte == '\\')
            add(out, "\\x%02X", byte);
        else
            out += *c;
    }
    out += '"';
}

void addFont(std::string &out, const char *label, const ElementFont &font) {
    // The face may fill its array with no closing zero, so it is copied into a buffer one byte
    // longer.
    char face[sizeof font.face + 1] = {};
    std::memcpy(face, font.face, sizeof font.face);
    add(out, " %s{", label);
    addText(out, "face", face);
    add(out, " size=%u b=%u i=%u u=%u s=%u x1=%u x2=%u}", font.size, font.bold, font.italic,
        font.underline, font.strikeout, font.extra1, font.extra2);
}

// Every byte of the record, pointers blanked: fields the reader leaves alone
// show as what earlier elements wrote.
void addBytes(std::string &out, SheetElement element) {
    // Addresses change from run to run and would make equal dumps differ. The element is passed by
    // value, so the caller's pointers stay intact for freeing.
    switch (static_cast<SheetElementKind>(element.kind)) {
        case SheetElementKind::HeaderText:
        case SheetElementKind::FooterText: element.page.text = nullptr; break;
        case SheetElementKind::Cell: element.cell.displayText = nullptr; break;
        default: break;
    }
    const auto *bytes = reinterpret_cast<const uint8_t *>(&element);
    out += " bytes=";
    for (std::size_t i = 0; i < sizeof element; ++i) add(out, "%02X", bytes[i]);
}

// The layout depends on the element's kind; an unknown kind prints only its number, plus the raw
// bytes when asked for.
void addElement(std::string &out, const SheetElement &element, bool rawBytes) {
    add(out, "  kind=%u", element.kind);
    switch (static_cast<SheetElementKind>(element.kind)) {
        case SheetElementKind::SheetInfo: {
            const SheetInfoPayload &i = element.info;
            add(out, " tag=%u rows=%u cols=%u pf1=%u pf2=%u dcw=%u drh=%u pv=%u,%u,%u,%u,%u hdf=%u",
                i.infoTag, i.rowCount, i.columnCount, i.printFlag1, i.printFlag2,
                i.defaultColumnWidth, i.defaultRowHeight, i.pageValue1, i.pageValue2, i.pageValue3,
                i.pageValue4, i.pageValue5, i.hasDefaultFont);
            addFont(out, "font", i.defaultFont);
            add(out, " fill=%08X", i.sheetFill);
            break;
        }
        case SheetElementKind::ColumnWidthRun:
        case SheetElementKind::RowHeight:
            add(out, " first=%u last=%u size=%d", element.range.rangeFirst, element.range.rangeLast,
                element.range.rangeSize);
            break;
        case SheetElementKind::HeaderText:
        case SheetElementKind::FooterText: addText(out, "text", element.page.text); break;
        case SheetElementKind::Cell: {
            const CellPayload &c = element.cell;
            add(out, " col=%u row=%u", c.column, c.row);
            addText(out, "text", c.displayText);
            add(out, " align=%04X fill=%08X color=%08X borders=%u", c.alignFlags, c.fillColor,
                c.textColor, c.hasBorders);
            // Without the raw bytes, borders and font only where the cell has
            // them: otherwise they hold what earlier elements left there,
            // which lies elsewhere in a build of another pointer width.
            if (rawBytes || c.hasBorders)
                for (const ElementBorder &b : c.borders) add(out, " %u:%08X", b.style, b.color);
            add(out, " hasFont=%u", c.hasFont);
            if (rawBytes || c.hasFont) addFont(out, "font", c.font);
            add(out, " aux=%u auxFlag=%u code=%u sub=%u", c.auxValue, c.auxFlag, c.cellCode,
                c.cellSubCode);
            break;
        }
        default: break;
    }
    if (rawBytes) addBytes(out, element);
    out += '\n';
}

}  // namespace

std::string dumpElementStreams(const std::vector<uint8_t> &workbook, bool rawBytes) {
    std::string out;
    SheetReaderInterface table{};
    wbrGetSheetReaderInterface(&table);
    hostkit::HostEnvironment host;
    host.setOleLibraryPath(cfstorePath());
    hostkit::MemoryStream file(workbook);
    hostkit::PayloadArena arena;
    HostServices *services = host.services();

    ReaderContext *reader = table.createReader(0, 0, file.stream(), services, 0, 0);
    if (!reader) return "no reader\n";
    SheetList list{};
    const int32_t listed = table.enumerateSheets(reader, &list, 0);
    add(out, "enumerate=%d count=%u\n", listed, list.count);
    // Sheets are read only when the listing returned 1. Any other result skips the loop, but the
    // reader is still destroyed below.
    for (uint32_t s = 0; listed == 1 && list.entries && s < list.count; ++s) {
        const SheetEntry entry = list.entries[s];
        char name[sizeof entry.name + 1] = {};
        std::memcpy(name, entry.name, sizeof entry.name);
        add(out, "sheet %u", s);
        addText(out, "name", name);
        add(out, " nameLength=%u flag=%u kind=%X offset=%u marker=%X\n", entry.nameLength,
            entry.flag, entry.kind, entry.offset, entry.marker);
        SheetContext *sheet = table.openSheet(reader, arena.handle(), entry.offset,
                                              hostkit::PayloadArena::allocator(), 0);
        if (!sheet) {
            // The block count shows whether the failed open gave back what it had taken; the dump
            // then goes on with the next sheet.
            add(out, " open failed, live blocks %zu\n", host.pool().liveBlocks());
            continue;
        }
        SheetElement element;
        // memset also clears the padding, so the raw bytes are the same in each run. This happens
        // once per sheet and not per element, so fields the reader leaves alone show what earlier
        // elements wrote.
        std::memset(&element, 0, sizeof element);
        int count = 0;
        int32_t result = 0;
        // A nonzero result ends the sheet. The limit is tested before the read, so a sheet stopped
        // by it shows end=0 with 2000000 elements.
        while (count < kElementLimit && (result = table.readSheetElement(sheet, &element)) == 0) {
            ++count;
            addElement(out, element, rawBytes);
            if (element.kind == static_cast<uint32_t>(SheetElementKind::HeaderText) ||
                element.kind == static_cast<uint32_t>(SheetElementKind::FooterText)) {
                // Header and footer texts are given back one by one through the host's pool. The
                // pointer is then cleared, because the same record goes into the next read and
                // must not carry a freed address.
                if (element.page.text) services->free(&services->pool, element.page.text);
                element.page.text = nullptr;
            }
            // Runs only after addElement has copied the texts into the dump, as this releases what
            // the arena handed out for the element.
            arena.releaseAll();
        }
        // Closing comes before the counts are taken, so the line shows what is still held after
        // the sheet is gone.
        const int32_t closed = table.closeSheet(sheet);
        add(out, " end=%d elements=%d close=%d live blocks %zu libraries %d\n", result, count,
            closed, host.pool().liveBlocks(), host.liveLibraries());
    }
    table.destroyReader(reader);
    add(out, "destroyed, live blocks %zu libraries %d\n", host.pool().liveBlocks(),
        host.liveLibraries());
    return out;
}

std::string digestOf(const std::string &text) {
    // This is 64-bit FNV-1a: each byte is mixed in by xor before the multiplication, which wraps
    // at 64 bits. It tells texts apart but is no cryptographic hash.
    uint64_t hash = 0xcbf29ce484222325ull;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 0x100000001b3ull;
    }
    // Sixteen digits and the closing zero; the format pads with leading zeros, so the length is
    // the same for each text.
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
    return hex;
}

}  // namespace testsupport
