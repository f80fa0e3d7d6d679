/*
 * Opens one sheet of a workbook into a context taken from the host's pool, and tears that context
 * down again. The leading bytes decide whether records come straight from the file or from a
 * stream inside an OLE container. Two passes then run in a fixed order: the workbook's records,
 * ending in a seek to the requested sheet, and that sheet's records up to its first cell. A
 * failure after the context is set up and a normal close share one release path, which relies on
 * the context having been zero-filled before anything was put in it.
 */
#include "records/sheet_open.h"

#include <cstring>

#include "records/ole_workbook.h"
#include "records/record_reader.h"
#include "records/record_types.h"
#include "records/settings_records.h"
#include "records/style_index.h"

namespace wbr {

namespace {

template <typename Node>
void freeList(HostServices *host, Node *head) {
    // The link is read before the node is freed, since the node's memory is gone afterwards. An
    // empty list does nothing.
    while (head) {
        Node *next = head->next;
        host->free(&host->pool, head);
        head = next;
    }
}

// The member pointer names the owned text, so one routine serves style names and format texts. A
// node whose text could not be copied holds null there and gives back only itself.
template <typename Node, typename Text>
void freeListWithTexts(HostServices *host, Node *head, Text Node::*text) {
    while (head) {
        Node *next = head->next;
        if (head->*text) host->free(&host->pool, head->*text);
        host->free(&host->pool, head);
        head = next;
    }
}

void freeText(HostServices *host, char *text) {
    if (text) host->free(&host->pool, text);
}

// Closes the record stream and gives back the helper library's resources,
// for a closed sheet and for a failed open alike.
void releaseStreams(SheetContext *ctx) {
    // With a helper library in use, the stream is given back through it together with the storage,
    // from a bundle rebuilt out of the context's fields. Otherwise the stream is the plain file
    // and is closed directly.
    if (ctx->input.oleStreamKind != kNoOleStream) {
        OleWorkbook workbook{ctx->input.oleLibrary, ctx->input.ole, ctx->input.oleStorage,
                             ctx->input.oleStreamKind, ctx->input.stream};
        releaseOleWorkbook(ctx->host, &workbook, true);
        ctx->input.stream = workbook.stream;
        ctx->input.oleLibrary = nullptr;
        ctx->input.oleStorage = nullptr;
        ctx->input.oleStreamKind = kNoOleStream;
    } else if (ctx->input.stream) {
        ctx->input.stream->close(ctx->input.stream);
    }
    ctx->input.stream = nullptr;
}

// The row index serves the open alone: the element iterator takes nodes off
// the list afterwards, which would leave it pointing at released nodes.
void releaseRowHeightIndex(SheetContext *ctx) {
    // Null is an ordinary case: no record needed the index, or it was already released. A failed
    // record pass comes here twice, once from openSheet and once through releaseSheet.
    if (!ctx->layout.rowHeightIndex) return;
    ctx->host->free(&ctx->host->pool, ctx->layout.rowHeightIndex);
    ctx->layout.rowHeightIndex = nullptr;
}

// Frees what the context owns, then the context itself, which must go last because it holds the
// list heads. The tables of the style index only point at list nodes, so releasing the index frees
// no node.
void releaseSheet(SheetContext *ctx) {
    HostServices *host = ctx->host;
    releaseStreams(ctx);
    releaseRowHeightIndex(ctx);
    releaseStyleIndex(ctx->styles, host);
    freeList(host, ctx->styles.fonts);
    freeListWithTexts(host, ctx->styles.namedStyles, &NamedStyleNode::name);
    freeList(host, ctx->styles.attributes);
    freeList(host, ctx->layout.rowHeights);
    freeListWithTexts(host, ctx->styles.formats, &FormatNode::text);
    freeText(host, ctx->page.headerText);
    freeText(host, ctx->page.footerText);
    host->free(&host->pool, ctx);
}

// Usable only once setFirstValues has run on zeroed memory: the release takes the host from the
// context and follows every pointer in it.
SheetContext *failOpen(SheetContext *ctx) {
    releaseSheet(ctx);
    return nullptr;
}

// From here on the context holds the open file, so any later failure closes it through
// releaseStreams.
void setFirstValues(SheetContext *ctx, ReaderContext *reader, HostServices *host, ByteStream *file,
                    uint32_t payloadHandle, uint32_t sheetOffset, PayloadAllocFn payloadAlloc,
                    uint32_t openValue) {
    ctx->openValue = openValue;
    ctx->reader = reader;
    ctx->payloadHandle = payloadHandle;
    ctx->host = host;
    ctx->payloadAlloc = payloadAlloc;
    ctx->input.stream = file;
    ctx->input.sheetOffset = sheetOffset;
    setOpenValues(ctx->layout);
    setOpenValues(ctx->page);
}

// The records before the workbook's first sheet: styles, formats, print
// settings. Ends positioned at the requested sheet; 0, or 1 on failure.
int readWorkbookRecords(SheetContext *ctx) {
    bool beginningOfFileSeen = false;
    for (;;) {
        // Reaching the end of the file before any sheet record fails the open, as there is then
        // nothing to position on.
        if (!readRecordHeader(ctx->input) || ctx->input.recordType == record::kEndOfFile) return 1;
        int failed = 0;
        switch (ctx->input.recordType) {
            case record::kBeginningOfFile:
                // A second such record fails the open. For the first one, a failure of its handler
                // is not final: passOverlongBody decides whether reading can go on.
                if (beginningOfFileSeen) return 1;
                beginningOfFileSeen = true;
                // A short body shows up at the next header.
                if (readBeginningOfFileRecord(ctx) != 0) failed = !passOverlongBody(ctx->input);
                break;
            case record::kDimensions: failed = readDimensionsRecord(ctx); break;
            case record::kPageFooter: failed = readPageFooterRecord(ctx); break;
            case record::kPageHeader: failed = readPageHeaderRecord(ctx); break;
            case record::kRefusalFlag: failed = readRefusalFlagRecord(ctx); break;
            case record::kBeginningOfSheet:
            case record::kSheetsStart:
                // The seek is absolute, so it does not matter which sheet's record ended the pass.
                // It leaves the stream where readSheetRecords expects to read its first header.
                return ctx->input.stream->seek(ctx->input.stream,
                                               static_cast<int32_t>(ctx->input.sheetOffset),
                                               WBR_SEEK_FROM_START)
                           ? 0
                           : 1;
            case record::kAttribute: failed = readAttributeRecord(ctx); break;
            case record::kFont: failed = readFontRecord(ctx); break;
            case record::kNamedStyle: failed = readNamedStyleRecord(ctx); break;
            case record::kFormat: failed = readFormatRecord(ctx); break;
            case record::kWorkbookUnused: failed = readUnusedRecord(ctx); break;
            case record::kPrintFlag1:
            case record::kPrintFlag2: failed = readPrintFlagRecord(ctx); break;
            case record::kPrintSettingsBegin:
                // The flag is 1 while the records between the begin and end records are handled.
                ctx->page.inPrintSettings = 1;
                failed = !readRecordBody(ctx->input);
                break;
            case record::kPrintSettingsEnd:
                ctx->page.inPrintSettings = 0;
                failed = !skipRecordBody(ctx->input);
                break;
            // Other types are passed over, but their bodies must still be consumed, or the next
            // header would be read from the middle of a body.
            default: failed = !skipRecordBody(ctx->input); break;
        }
        if (failed) return 1;
    }
}

// The sheet's own records from its beginning-of-sheet record up to its first
// cell or its end. 0, or 1 on failure.
int readSheetRecords(SheetContext *ctx) {
    for (;;) {
        if (!readRecordHeader(ctx->input) || ctx->input.recordType == record::kEndOfFile) return 1;
        int failed = 0;
        switch (ctx->input.recordType) {
            // Returns with the header read and the body untouched, so the first cell, or the end
            // of an empty sheet, remains the current record for whoever reads on.
            case record::kBlankCell:
            case record::kIntegerCell:
            case record::kNumberCell:
            case record::kLabelCell:
            case record::kFormulaCell:
            case record::kStringCell:
            case record::kEndOfSheet: return 0;
            case record::kSheetExtent: failed = readSheetExtentRecord(ctx); break;
            case record::kDefaultRowHeight: failed = readDefaultRowHeightRecord(ctx); break;
            case record::kDefaultColumnWidth: failed = readDefaultColumnWidthRecord(ctx); break;
            // A row that could not be taken costs that row only.
            case record::kRowHeight: readRowHeightRecord(ctx); break;
            case record::kColumnWidth: failed = readColumnWidthRecord(ctx); break;
            // The result is dropped here as for a single row height, whereas a failed
            // hidden-columns record ends the open.
            case record::kHiddenRows: readHiddenRowsRecord(ctx); break;
            case record::kHiddenColumns: failed = readHiddenColumnsRecord(ctx); break;
            case record::kSheetUnused: failed = readUnusedRecord(ctx); break;
            case record::kColumnAttribute: failed = readColumnAttributeRecord(ctx); break;
            case record::kRowHeightRange: readRowHeightRangeRecord(ctx); break;
            // The beginning-of-sheet record itself also lands here and is skipped.
            default: failed = !skipRecordBody(ctx->input); break;
        }
        if (failed) return 1;
    }
}

}  // namespace

// On success the context holds the stream until closeSheet. On failure whatever had been opened is
// closed again.
SheetContext *openSheet(ReaderContext *reader, HostServices *host, ByteStream *file,
                        uint32_t payloadHandle, uint32_t sheetOffset, PayloadAllocFn payloadAlloc,
                        uint32_t openValue) {
    auto *ctx = static_cast<SheetContext *>(host->alloc(&host->pool, sizeof(SheetContext)));
    if (!ctx) return nullptr;
    // failOpen cannot be used yet: the context still holds whatever the pool block contained, and
    // the release would follow those bytes as pointers.
    if (!file || !file->open(file)) {
        host->free(&host->pool, ctx);
        return nullptr;
    }

    // Makes every list head, text and index null, which is how releaseSheet tells what was never
    // built.
    std::memset(ctx, 0, sizeof *ctx);
    setFirstValues(ctx, reader, host, file, payloadHandle, sheetOffset, payloadAlloc, openValue);
    int byteOrder = probeByteOrder();
    if (byteOrder < 0) return failOpen(ctx);
    ctx->input.swapBytes = static_cast<uint32_t>(byteOrder);

    uint8_t magic[8];
    // The file is tested by its first 8 bytes and then moved back by 8, so a plain file is read
    // from its start. A file shorter than that fails here.
    if (file->read(file, magic, sizeof magic) < sizeof magic) return failOpen(ctx);
    if (!file->seek(file, -static_cast<int32_t>(sizeof magic), WBR_SEEK_FROM_CURRENT))
        return failOpen(ctx);

    if (std::memcmp(magic, kCompoundFileSignature, sizeof kCompoundFileSignature) == 0) {
        // The helper library reopens the file itself.
        file->close(file);
        // Cleared because the file is closed already: if the container cannot be opened, failOpen
        // must not close it a second time.
        ctx->input.stream = nullptr;
        OleWorkbook workbook;
        if (openOleWorkbook(host, file, OleEntryLookup::ByOrdinal, &workbook) != 0)
            return failOpen(ctx);
        // Kept so that releaseStreams can hand the same set back. The record passes now read the
        // workbook stream, and the sheet offset counts from its start.
        ctx->input.oleLibrary = workbook.library;
        ctx->input.ole = workbook.api;
        ctx->input.oleStorage = workbook.storage;
        ctx->input.oleStreamKind = workbook.streamKind;
        ctx->input.stream = workbook.stream;
    }

    // The second pass runs only if the first succeeded, since it depends on the seek that ends the
    // first.
    const bool failed = readWorkbookRecords(ctx) != 0 || readSheetRecords(ctx) != 0;
    releaseRowHeightIndex(ctx);
    if (failed) return failOpen(ctx);
    return ctx;
}

// Gives -1 for null and 0 otherwise. The context is freed with its contents, so the pointer is
// dead afterwards.
int32_t closeSheet(SheetContext *ctx) {
    if (!ctx) return -1;
    releaseSheet(ctx);
    return 0;
}

}  // namespace wbr
