#include "records/sheet_open.h"

#include <cstring>

#include "cells/attribute_resolution.h"
#include "host/ole_access.h"
#include "records/record_reader.h"
#include "records/settings_records.h"

namespace wbr {

namespace {

const uint8_t kCompoundFileMagic[4] = {0xD0, 0xCF, 0x11, 0xE0};

template <typename Node>
void freeList(HostServices *host, Node *head) {
    while (head) {
        Node *next = head->next;
        host->free(&host->pool, head);
        head = next;
    }
}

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
    if (ctx->oleStreamKind != kNoOleStream) {
        OleWorkbook workbook{ctx->oleLibrary, ctx->ole, ctx->oleStorage, ctx->oleStreamKind,
                             ctx->stream};
        releaseOleWorkbook(ctx->host, &workbook, true);
        ctx->stream = workbook.stream;
        ctx->oleLibrary = nullptr;
        ctx->oleStorage = nullptr;
        ctx->oleStreamKind = kNoOleStream;
    } else if (ctx->stream) {
        ctx->stream->close(ctx->stream);
    }
    ctx->stream = nullptr;
}

// The row index serves the open alone: the element iterator takes nodes off
// the list afterwards, which would leave it pointing at released nodes.
void releaseRowHeightIndex(SheetContext *ctx) {
    if (!ctx->rowHeightIndex) return;
    ctx->host->free(&ctx->host->pool, ctx->rowHeightIndex);
    ctx->rowHeightIndex = nullptr;
}

void releaseSheet(SheetContext *ctx) {
    HostServices *host = ctx->host;
    releaseStreams(ctx);
    releaseRowHeightIndex(ctx);
    releaseStyleIndex(ctx);
    freeList(host, ctx->fonts);
    freeListWithTexts(host, ctx->namedStyles, &NamedStyleNode::name);
    freeList(host, ctx->attributes);
    freeList(host, ctx->rowHeights);
    freeListWithTexts(host, ctx->formats, &FormatNode::text);
    freeText(host, ctx->headerText);
    freeText(host, ctx->footerText);
    freeText(host, ctx->customFormat);
    host->free(&host->pool, ctx);
}

SheetContext *failOpen(SheetContext *ctx) {
    releaseSheet(ctx);
    return nullptr;
}

void setFirstValues(SheetContext *ctx, ReaderContext *reader, uint32_t payloadHandle,
                    uint32_t sheetOffset, PayloadAllocFn payloadAlloc, uint32_t openValue) {
    ctx->openValue = openValue;
    ctx->reader = reader;
    ctx->payloadHandle = payloadHandle;
    ctx->host = reader->host;
    ctx->payloadAlloc = payloadAlloc;
    ctx->stream = reader->stream;
    ctx->cursor = ctx->recordBuffer;
    ctx->sheetOffset = sheetOffset;
    ctx->rowCount = 254;
    ctx->columnCount = 254;
    static const uint32_t pageValues[5] = {576, 576, 480, 480, 0};
    std::memcpy(ctx->pageValues, pageValues, sizeof pageValues);
    ctx->defaultColumnWidth = 964;
    ctx->defaultRowHeight = 244;
    for (int column = 0; column < kColumnLimit; ++column) {
        ctx->columnWidths[column] = -1;
        ctx->columnFills[column] = -1;
    }
    ctx->fileVersion = 0x1002;
}

// The records before the workbook's first sheet: styles, formats, print
// settings. Ends positioned at the requested sheet; 0, or 1 on failure.
int readWorkbookRecords(SheetContext *ctx) {
    bool beginningOfFileSeen = false;
    for (;;) {
        if (readRecordHeader(ctx) != 0 || ctx->recordType == 0x01) return 1;
        int failed = 0;
        switch (ctx->recordType) {
            case 0x00:
                if (beginningOfFileSeen) return 1;
                beginningOfFileSeen = true;
                // A short body shows up at the next header.
                if (readBeginningOfFileRecord(ctx) != 0) failed = passOverlongBody(ctx);
                break;
            case 0x06: failed = readDimensionsRecord(ctx); break;
            case 0x25: failed = readPageFooterRecord(ctx); break;
            case 0x26: failed = readPageHeaderRecord(ctx); break;
            case 0x4C: failed = readRefusalFlagRecord(ctx); break;
            case 0xCA:
            case 0x136:
                return ctx->stream->seek(ctx->stream, static_cast<int32_t>(ctx->sheetOffset), 0)
                           ? 0
                           : 1;
            case 0xCE: failed = readAttributeRecord(ctx); break;
            case 0xCF: failed = readFontRecord(ctx); break;
            case 0xD0: failed = readNamedStyleRecord(ctx); break;
            case 0xE6: failed = readFormatRecord(ctx); break;
            case 0xE8: failed = readUnusedRecord(ctx); break;
            case 0x101:
            case 0x102: failed = readPrintFlagRecord(ctx); break;
            case 0x109:
                ctx->inPrintSettings = 1;
                failed = readRecordBody(ctx) < 0;
                break;
            case 0x10A:
                ctx->inPrintSettings = 0;
                failed = skipRecordBody(ctx);
                break;
            default: failed = skipRecordBody(ctx); break;
        }
        if (failed) return 1;
    }
}

// The sheet's own records from its beginning-of-sheet record up to its first
// cell or its end. 0, or 1 on failure.
int readSheetRecords(SheetContext *ctx) {
    for (;;) {
        if (readRecordHeader(ctx) != 0 || ctx->recordType == 0x01) return 1;
        int failed = 0;
        switch (ctx->recordType) {
            case 0x0C:
            case 0x0D:
            case 0x0E:
            case 0x0F:
            case 0x10:
            case 0x33:
            case 0xCB: return 0;
            case 0x96: failed = readSheetExtentRecord(ctx); break;
            case 0xD2: failed = readDefaultRowHeightRecord(ctx); break;
            case 0xD4: failed = readDefaultColumnWidthRecord(ctx); break;
            // A row that could not be taken costs that row only.
            case 0xD6: readRowHeightRecord(ctx); break;
            case 0xD8: failed = readColumnWidthRecord(ctx); break;
            case 0xDC: readHiddenRowsRecord(ctx); break;
            case 0xDE: failed = readHiddenColumnsRecord(ctx); break;
            case 0xE0: failed = readUnusedRecord(ctx); break;
            case 0xE7: failed = readColumnAttributeRecord(ctx); break;
            case 0x105: readRowHeightRangeRecord(ctx); break;
            default: failed = skipRecordBody(ctx); break;
        }
        if (failed) return 1;
    }
}

}  // namespace

SheetContext *openSheet(ReaderContext *reader, uint32_t payloadHandle, uint32_t sheetOffset,
                        PayloadAllocFn payloadAlloc, uint32_t openValue) {
    if (!reader || !reader->host) return nullptr;
    HostServices *host = reader->host;
    auto *ctx = static_cast<SheetContext *>(host->alloc(&host->pool, sizeof(SheetContext)));
    if (!ctx) return nullptr;
    ByteStream *file = reader->stream;
    if (!file || !file->open(file)) {
        host->free(&host->pool, ctx);
        return nullptr;
    }

    std::memset(ctx, 0, sizeof *ctx);
    setFirstValues(ctx, reader, payloadHandle, sheetOffset, payloadAlloc, openValue);
    int byteOrder = probeByteOrder();
    if (byteOrder < 0) return failOpen(ctx);
    ctx->swapBytes = static_cast<uint32_t>(byteOrder);

    uint8_t magic[8];
    if (file->read(file, magic, sizeof magic) < sizeof magic) return failOpen(ctx);
    if (!file->seek(file, -static_cast<int32_t>(sizeof magic), 1)) return failOpen(ctx);

    if (std::memcmp(magic, kCompoundFileMagic, sizeof kCompoundFileMagic) == 0) {
        // The helper library reopens the file itself.
        file->close(file);
        ctx->stream = nullptr;
        OleWorkbook workbook;
        if (openOleWorkbook(host, file, OleEntryLookup::ByOrdinal, &workbook) != 0)
            return failOpen(ctx);
        ctx->oleLibrary = workbook.library;
        ctx->ole = workbook.api;
        ctx->oleStorage = workbook.storage;
        ctx->oleStreamKind = workbook.streamKind;
        ctx->stream = workbook.stream;
    }

    const bool failed = readWorkbookRecords(ctx) != 0 || readSheetRecords(ctx) != 0;
    releaseRowHeightIndex(ctx);
    if (failed) return failOpen(ctx);
    return ctx;
}

int32_t closeSheet(SheetContext *ctx) {
    if (!ctx) return -1;
    releaseSheet(ctx);
    return 0;
}

}  // namespace wbr
