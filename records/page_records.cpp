/*
 * Takes the file version, print flags and page texts from the current record into ctx->page, and
 * lets one record refuse the workbook by returning 1. Flags and texts are kept only while
 * inPrintSettings is set, but their bodies are read regardless, which leaves the stream at the
 * next header.
 */
#include "records/record_reader.h"
#include "records/record_types.h"
#include "records/settings_records.h"
#include "records/text_copies.h"

namespace wbr {

namespace {

// Replaces *slot with a copy of the body's text; null when the copy cannot
// be allocated.
void replaceText(SheetContext *ctx, char **slot) {
    HostServices *host = ctx->host;
    // The new text lies in the record buffer, not in the old copy, so the old one can go first.
    if (*slot) host->free(&host->pool, *slot);
    uint32_t length = 0;
    const char *text = bodyText(ctx->input, pageText::kText, &length);
    *slot = copyToPool(host, text, length);
}

int readPageText(SheetContext *ctx, char **slot) {
    if (!readRecordBody(ctx->input)) return 1;
    if (ctx->page.inPrintSettings) replaceText(ctx, slot);
    return 0;
}

}  // namespace

int readBeginningOfFileRecord(SheetContext *ctx) {
    if (!readRecordBody(ctx->input)) return 1;
    ctx->page.fileVersion = bodyWord(ctx->input, beginningOfFile::kVersion);
    return 0;
}

int readRefusalFlagRecord(SheetContext *ctx) {
    if (!readRecordBody(ctx->input)) return 1;
    return bodyWord(ctx->input, refusalFlag::kValue) != 0 ? 1 : 0;
}

int readPrintFlagRecord(SheetContext *ctx) {
    if (!readRecordBody(ctx->input)) return 1;
    if (ctx->page.inPrintSettings) {
        // The sense is inverted: a byte of 0 gives 1 and a byte of 5 gives 0. An empty body reads
        // as 0 and so gives 1 too.
        uint32_t flag = bodyByte(ctx->input, printFlag::kValue) == 0 ? 1 : 0;
        if (ctx->input.recordType == record::kPrintFlag1)
            ctx->page.printFlag1 = flag;
        else
            ctx->page.printFlag2 = flag;
    }
    return 0;
}

int readPageHeaderRecord(SheetContext *ctx) { return readPageText(ctx, &ctx->page.headerText); }

int readPageFooterRecord(SheetContext *ctx) { return readPageText(ctx, &ctx->page.footerText); }

}  // namespace wbr
