/*
 * Builds a zeroed sheet context over in-memory records and hands single records, or a run of style
 * records, to the reader's handlers; a wrapper stream makes reads of one chosen length fail. The
 * fixture's calls share one stream and one context: setRecords replaces the bytes, a header read
 * fills ctx->input, and the handler then takes the record from there. What the handlers hang on
 * the context stays until releaseSheetState, which the destructor runs before it counts live
 * blocks.
 */
#include "support/cells_context.h"

#include <gtest/gtest.h>

#include <cstring>

#include "cells/attribute_resolution.h"
#include "hostkit/record_builder.h"
#include "records/record_reader.h"
#include "records/settings_records.h"
#include "records/style_index.h"

namespace cellstest {

PoisonedStream::PoisonedStream(hostkit::MemoryStream &inner, uint32_t poisonedLength)
    : inner_(inner.stream()), poisonedLength_(poisonedLength) {
    // The callbacks are static and receive only the ByteStream, so slot 0 leads them back to this
    // object. A copy of the object would still point at the original.
    stream_.hostSlot0[0] = this;
    stream_.open = &PoisonedStream::open;
    stream_.read = &PoisonedStream::read;
    stream_.seek = &PoisonedStream::seek;
    stream_.tell = &PoisonedStream::tell;
    stream_.close = &PoisonedStream::close;
}

PoisonedStream &PoisonedStream::of(ByteStream *stream) {
    return *static_cast<PoisonedStream *>(stream->hostSlot0[0]);
}

int32_t PoisonedStream::open(ByteStream *stream) {
    // The inner callback must get the inner stream, not the wrapper, whose slot 0 holds a
    // PoisonedStream.
    ByteStream *inner = of(stream).inner_;
    return inner->open(inner);
}

uint32_t PoisonedStream::read(ByteStream *stream, void *buffer, uint32_t count) {
    PoisonedStream &self = of(stream);
    // The test is on the requested count, wherever the read falls. With a poisoned length of 11, a
    // read of 4 goes through and a read of 11 gets 0 bytes and leaves the inner position unmoved.
    if (count == self.poisonedLength_) {
        ++self.poisonedReads_;
        return 0;
    }
    return self.inner_->read(self.inner_, buffer, count);
}

int32_t PoisonedStream::seek(ByteStream *stream, int32_t offset, int32_t origin) {
    ByteStream *inner = of(stream).inner_;
    return inner->seek(inner, offset, origin);
}

int32_t PoisonedStream::tell(ByteStream *stream) {
    ByteStream *inner = of(stream).inner_;
    return inner->tell(inner);
}

int32_t PoisonedStream::close(ByteStream *stream) {
    ByteStream *inner = of(stream).inner_;
    return inner->close(inner);
}

SheetFixture::SheetFixture() : ctx_(std::make_unique<SheetContext>()) {
    SheetContext *ctx = ctx_.get();
    // Must come before the assignments below, which it would wipe. It also leaves every list head
    // and text null, so releasing an unused context frees nothing from them.
    std::memset(ctx, 0, sizeof *ctx);
    ctx->host = host_.services();
    ctx->input.stream = file_.stream();
    ctx->payloadHandle = arena_.handle();
    ctx->payloadAlloc = hostkit::PayloadArena::allocator();
    wbr::setOpenValues(ctx->layout);
    wbr::setOpenValues(ctx->page);
    file_.stream()->open(file_.stream());
}

SheetFixture::~SheetFixture() {
    // Released first, so the count below shows only blocks that no list or text of the context
    // reaches, including any a test took from the pool and kept.
    releaseSheetState();
    EXPECT_EQ(host_.pool().liveBlocks(), 0u) << host_.pool().report();
}

void SheetFixture::setRecords(const std::vector<uint8_t> &bytes) { file_.setData(bytes); }

int SheetFixture::feed(int (*handler)(SheetContext *)) {
    if (!wbr::readRecordHeader(ctx()->input)) return -1;
    return handler(ctx());
}

int SheetFixture::feed(const std::vector<uint8_t> &record, int (*handler)(SheetContext *)) {
    setRecords(record);
    return feed(handler);
}

int SheetFixture::feedCell(const std::vector<uint8_t> &record,
                           int (*reader)(SheetContext *, SheetElement *), SheetElement *element) {
    setRecords(record);
    if (!wbr::readRecordHeader(ctx()->input)) return -1;
    return reader(ctx(), element);
}

int SheetFixture::loadStyles(const std::vector<uint8_t> &bytes) {
    setRecords(bytes);
    // Ends with 0 once no further header can be read. A record type outside the four gives -1, and
    // the nodes loaded before it stay on the context.
    while (wbr::readRecordHeader(ctx()->input)) {
        int (*handler)(SheetContext *) = nullptr;
        switch (ctx()->input.recordType) {
            case wbr::record::kFont: handler = wbr::readFontRecord; break;
            case wbr::record::kNamedStyle: handler = wbr::readNamedStyleRecord; break;
            case wbr::record::kAttribute: handler = wbr::readAttributeRecord; break;
            case wbr::record::kFormat: handler = wbr::readFormatRecord; break;
            default: return -1;
        }
        if (int result = handler(ctx())) return result;
    }
    return 0;
}

namespace {
// Reads next before the node is freed. head refers to the context's own pointer, which ends up
// null, so a test may release the state itself and the destructor can do it again.
template <typename Node, typename Drop>
void freeList(HostServices *host, Node *&head, Drop dropTexts) {
    while (head) {
        Node *next = head->next;
        dropTexts(head);
        host->free(&host->pool, head);
        head = next;
    }
}
}  // namespace

void SheetFixture::releaseSheetState() {
    SheetContext *ctx = ctx_.get();
    HostServices *host = ctx->host;
    auto freeText = [host](char *&text) {
        if (text) host->free(&host->pool, text);
        text = nullptr;
    };
    auto noTexts = [](auto *) {};
    freeList(host, ctx->styles.fonts, noTexts);
    freeList(host, ctx->styles.namedStyles,
             [&](wbr::NamedStyleNode *node) { freeText(node->name); });
    freeList(host, ctx->styles.attributes, noTexts);
    freeList(host, ctx->layout.rowHeights, noTexts);
    freeList(host, ctx->styles.formats, [&](wbr::FormatNode *node) { freeText(node->text); });
    freeText(ctx->page.headerText);
    freeText(ctx->page.footerText);
    wbr::releaseStyleIndex(ctx->styles, ctx->host);
}

SheetElement filledElement(uint8_t fill) {
    SheetElement element;
    // A byte that still holds the fill after a call was either left alone or written with that
    // same value.
    std::memset(&element, fill, sizeof element);
    return element;
}

}  // namespace cellstest
