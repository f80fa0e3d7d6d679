#include "records/record_reader.h"

#include <cstring>

namespace wbr {

int readRecordHeader(SheetContext *ctx) {
    int result = 0;
    if (ctx->stream->read(ctx->stream, ctx->recordBuffer, 4) < 4) {
        static const uint8_t endOfFile[4] = {0x01, 0x00, 0x00, 0x00};
        std::memcpy(ctx->recordBuffer, endOfFile, 4);
        result = 1;
    }
    ctx->recordType = makeWord(ctx->recordBuffer[0], ctx->recordBuffer[1]);
    ctx->recordLength = makeWord(ctx->recordBuffer[2], ctx->recordBuffer[3]);
    return result;
}

int readRecordBody(SheetContext *ctx) {
    uint32_t length = ctx->recordLength;
    if (length > kRecordBufferSize) return -1;
    if (length == 0) return 0;
    uint32_t delivered = ctx->stream->read(ctx->stream, ctx->recordBuffer, length);
    if (delivered != length) return -1;
    return static_cast<int>(length);
}

int skipRecordBody(SheetContext *ctx) {
    if (ctx->recordLength == 0) return 0;
    return ctx->stream->seek(ctx->stream, ctx->recordLength, 1) ? 0 : 1;
}

int passOverlongBody(SheetContext *ctx) {
    return ctx->recordLength > kRecordBufferSize ? skipRecordBody(ctx) : 0;
}

bool readBodyOrPassOver(SheetContext *ctx) {
    if (readBody(ctx)) return true;
    passOverlongBody(ctx);
    return false;
}

uint32_t readLong(const SheetContext *ctx, const uint8_t *bytes) {
    uint8_t ordered[4];
    for (int i = 0; i < 4; ++i) ordered[i] = ctx->swapBytes ? bytes[3 - i] : bytes[i];
    uint32_t value;
    std::memcpy(&value, ordered, sizeof value);
    return value;
}

double readDouble(const SheetContext *ctx, const uint8_t *bytes) {
    uint8_t ordered[8];
    for (int i = 0; i < 8; ++i) ordered[i] = ctx->swapBytes ? bytes[7 - i] : bytes[i];
    double value;
    std::memcpy(&value, ordered, sizeof value);
    return value;
}

int probeByteOrder() {
    static const uint8_t littleEndian[8] = {0x06, 0x81, 0x95, 0x43, 0x8B, 0xD4, 0x5E, 0x40};
    const double probe = 123.321;
    uint8_t bytes[8];
    std::memcpy(bytes, &probe, sizeof bytes);
    if (std::memcmp(bytes, littleEndian, 8) == 0) return 0;
    for (int i = 0; i < 8; ++i)
        if (bytes[i] != littleEndian[7 - i]) return -1;
    return 1;
}

void copyBodyBytes(const SheetContext *ctx, uint32_t offset, uint8_t *out, uint32_t width) {
    for (uint32_t i = 0; i < width; ++i) out[i] = bodyByte(ctx, offset + i);
}

const char *bodyText(const SheetContext *ctx, uint32_t offset, uint32_t *length) {
    if (offset >= ctx->recordLength) {
        *length = 0;
        return "";
    }
    const char *start = reinterpret_cast<const char *>(ctx->recordBuffer) + offset;
    const void *nul = std::memchr(start, 0, ctx->recordLength - offset);
    *length = nul ? static_cast<uint32_t>(static_cast<const char *>(nul) - start)
                  : ctx->recordLength - offset;
    return start;
}

}  // namespace wbr
