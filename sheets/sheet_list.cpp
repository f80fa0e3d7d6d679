#include "sheets/sheet_list.h"

#include <cstring>

#include "records/ole_workbook.h"
#include "records/record_types.h"

namespace wbr {

namespace {

constexpr uint32_t kNameBufferSize = 64;
// A name record this long or longer is shown as " ... " and its tail.
constexpr uint32_t kLongNameTail = 58;
// The fallback entry's offset when the walk met no beginning-of-sheet record:
// the start of the workbook stream.
constexpr uint32_t kNoSheetOffset = 0;

struct SheetWalk {
    ByteStream *stream;
    HostServices *host;
    SheetEntry *entries;       // grown as sheets with data are found
    uint32_t capacity;         // entries allocated, all zero beyond filledCount
    uint32_t filledCount;      // entries in use: up to the last filled one
    uint32_t sheetCount;       // sheets with an extent record, empty or not
    uint32_t lastSheetOffset;  // header offset of the last beginning-of-sheet record
    bool growthFailed;         // the walk ended because the array could not grow
    char name[kNameBufferSize];
    uint8_t body[kRecordBufferSize];
};

bool readHeader(ByteStream *stream, uint16_t *type, uint16_t *length) {
    uint8_t header[4];
    if (stream->read(stream, header, sizeof header) < sizeof header) return false;
    *type = static_cast<uint16_t>(header[0] | header[1] << 8);
    *length = static_cast<uint16_t>(header[2] | header[3] << 8);
    return true;
}

bool skipForward(ByteStream *stream, uint16_t count) {
    return count == 0 || stream->seek(stream, count, WBR_SEEK_FROM_CURRENT) != 0;
}

bool readBody(SheetWalk *walk, uint16_t length) {
    if (length > kRecordBufferSize) return false;
    return length == 0 || walk->stream->read(walk->stream, walk->body, length) == length;
}

// Sheets are named by letters as columns are: A to Z, then AA, AB, ... IV.
void defaultSheetName(uint8_t number, char *name) {
    if (number < 26) {
        name[0] = static_cast<char>('A' + number);
        name[1] = '\0';
        return;
    }
    // number / 26 is at most 9 for a byte, so the first letter stays within A to I.
    name[0] = static_cast<char>('A' + number / 26 - 1);
    name[1] = static_cast<char>('A' + number % 26);
    name[2] = '\0';
}

void takeNameRecord(SheetWalk *walk, uint16_t length) {
    if (length < kNameBufferSize) {
        const void *nul = std::memchr(walk->body, 0, length);
        std::size_t textLength =
            nul ? static_cast<std::size_t>(static_cast<const uint8_t *>(nul) - walk->body) : length;
        std::memcpy(walk->name, walk->body, textLength);
        walk->name[textLength] = '\0';
        return;
    }
    static const char kEllipsis[] = " ... ";
    const std::size_t ellipsisLength = sizeof kEllipsis - 1;
    std::memcpy(walk->name, kEllipsis, ellipsisLength);
    std::memcpy(walk->name + ellipsisLength, walk->body + length - kLongNameTail, kLongNameTail);
    // The tail normally ends in the record's NUL; a record without one still
    // gives a terminated name.
    walk->name[kNameBufferSize - 1] = '\0';
}

void fillEntry(SheetEntry *entry, const char *name, uint32_t offset) {
    std::size_t nameLength = std::strlen(name);
    std::memcpy(entry->name, name, nameLength + 1);
    entry->nameLength = static_cast<uint32_t>(nameLength);
    entry->flag = 0;
    entry->kind = WBR_SHEET_ENTRY_FILLED;
    entry->offset = offset;
    entry->marker = WBR_SHEET_ENTRY_MARKER;
}

// The largest array whose size in bytes the pool's 32-bit sizes can name.
constexpr uint32_t kMostEntries = UINT32_MAX / sizeof(SheetEntry);

// Resizes the array to `capacity` entries, the added ones zero-filled. False
// when the pool refuses; the array is then left as it was.
bool resizeEntries(SheetWalk *walk, uint32_t capacity) {
    HostServices *host = walk->host;
    SheetEntry *resized;
    if (!walk->entries) {
        resized =
            static_cast<SheetEntry *>(host->calloc(&host->pool, capacity, sizeof(SheetEntry)));
    } else {
        resized = static_cast<SheetEntry *>(host->realloc(
            &host->pool, walk->entries, static_cast<uint32_t>(capacity * sizeof(SheetEntry))));
        if (resized && capacity > walk->capacity)
            std::memset(resized + walk->capacity, 0,
                        (capacity - walk->capacity) * sizeof(SheetEntry));
    }
    if (!resized) return false;
    walk->entries = resized;
    walk->capacity = capacity;
    return true;
}

// Makes room for sheetCount entries and fills the last. The array doubles, so
// that many sheets cost a few moves of it rather than one per sheet; when the
// pool refuses the doubled size, the exact size is asked for, so a pool that
// can hold the sheets still gets them all. False when the array cannot grow.
bool addEntry(SheetWalk *walk, SheetList *list) {
    const uint32_t count = walk->sheetCount;
    if (count > kMostEntries) return false;
    if (count > walk->capacity) {
        uint32_t doubled = walk->capacity > kMostEntries / 2 ? kMostEntries : 2 * walk->capacity;
        if (!walk->entries || doubled < count) doubled = count;
        bool grown = resizeEntries(walk, doubled);
        if (!grown && doubled != count) grown = resizeEntries(walk, count);
        if (!grown) return false;
    }
    walk->filledCount = count;
    fillEntry(&walk->entries[count - 1], walk->name, walk->lastSheetOffset);
    list->entries = walk->entries;
    list->count = count;
    return true;
}

// Reads records from the one after the beginning-of-file record until the end
// of the data. Every way out of here keeps the sheets found so far.
void walkSheets(SheetWalk *walk, SheetList *list, uint16_t firstSkip) {
    ByteStream *stream = walk->stream;
    uint16_t skip = firstSkip;
    uint16_t type = 0;
    uint16_t length = 0;
    for (;;) {
        if (!skipForward(stream, skip) || !readHeader(stream, &type, &length)) return;
        if (type == record::kEndOfFile) return;
        skip = length;
        if (type != record::kBeginningOfSheet) continue;

        walk->lastSheetOffset = static_cast<uint32_t>(stream->tell(stream)) - kRecordHeaderSize;
        if (!readBody(walk, length)) return;
        defaultSheetName(length > 0 ? walk->body[beginningOfSheet::kNumber] : 0, walk->name);

        // The sheet's own records, up to its first extent record.
        skip = 0;
        for (;;) {
            if (!skipForward(stream, skip) || !readHeader(stream, &type, &length)) return;
            if (type == record::kEndOfFile) return;
            if (type == record::kSheetExtent) {
                ++walk->sheetCount;
                if (length != 0 && !addEntry(walk, list)) {
                    walk->growthFailed = true;
                    return;
                }
                skip = length;
                break;
            }
            if (type == record::kBeginningOfSheet) {
                // The next sheet: let the outer loop read this header again.
                if (!stream->seek(stream, -4, WBR_SEEK_FROM_CURRENT)) return;
                skip = 0;
                break;
            }
            if (type == record::kEndOfSheet) {
                skip = length;
                break;
            }
            if (type == record::kSheetName) {
                if (!readBody(walk, length)) return;
                takeNameRecord(walk, length);
                skip = 0;
                continue;
            }
            skip = length;
        }
    }
}

// The list becomes the reader's; the array of an earlier enumeration goes.
void keepList(HostServices *host, SheetList *kept, const SheetList *list) {
    if (kept->entries && kept->entries != list->entries) host->free(&host->pool, kept->entries);
    *kept = *list;
}

int finishList(SheetList *kept, SheetWalk *walk, SheetList *list) {
    // A sheet with data was found but could not be kept: the fallback entry
    // would misname it, so the host learns of the failure instead.
    if (!walk->entries && walk->growthFailed) return 0;
    // The host gets an array of count entries, as it would have without the
    // room kept for growth; one the pool cannot shrink stays as it is.
    if (walk->entries && walk->capacity > walk->filledCount &&
        resizeEntries(walk, walk->filledCount))
        list->entries = walk->entries;
    if (!walk->entries) {
        HostServices *host = walk->host;
        auto *entry = static_cast<SheetEntry *>(host->calloc(&host->pool, 1, sizeof(SheetEntry)));
        if (!entry) return 0;
        fillEntry(entry, "A", walk->lastSheetOffset);
        walk->entries = entry;
        list->entries = entry;
        list->count = 1;
    }
    keepList(walk->host, kept, list);
    return 1;
}

}  // namespace

int enumerateSheetList(HostServices *host, ByteStream *file, SheetList *kept, SheetList *list) {
    if (!file || !file->open(file)) return 0;

    SheetWalk walk;
    std::memset(&walk, 0, sizeof walk);
    walk.host = host;
    walk.stream = file;
    walk.lastSheetOffset = kNoSheetOffset;

    OleWorkbook workbook;
    std::memset(&workbook, 0, sizeof workbook);
    bool fileOpen = true;
    int result = 0;

    uint16_t type = 0;
    uint16_t length = 0;
    uint8_t first[4];
    if (file->read(file, first, sizeof first) == sizeof first) {
        bool haveHeader = true;
        if (std::memcmp(first, kCompoundFileSignature, sizeof first) == 0) {
            // The helper library reopens the file itself.
            file->close(file);
            fileOpen = false;
            haveHeader = openOleWorkbook(walk.host, file, OleEntryLookup::ByName, &workbook) == 0;
            if (haveHeader) {
                walk.stream = workbook.stream;
                haveHeader = walk.stream->read(walk.stream, first, sizeof first) == sizeof first;
            }
        }
        if (haveHeader) {
            type = static_cast<uint16_t>(first[0] | first[1] << 8);
            length = static_cast<uint16_t>(first[2] | first[3] << 8);
            if (type == record::kBeginningOfFile) {
                walkSheets(&walk, list, length);
                result = finishList(kept, &walk, list);
            }
        }
    }

    if (workbook.library)
        releaseOleWorkbook(walk.host, &workbook, false);
    else if (fileOpen)
        file->close(file);
    return result;
}

}  // namespace wbr
