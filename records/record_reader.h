// Record framing: 16-bit type, 16-bit body length, body; little-endian.
// Everything here works on the record stream part of a sheet context.
#ifndef WBR_RECORDS_RECORD_READER_H
#define WBR_RECORDS_RECORD_READER_H

#include <bit>
#include <cstdint>
#include <cstring>

#include "records/record_stream.h"

namespace wbr {

constexpr uint16_t makeWord(uint8_t low, uint8_t high) {
    return static_cast<uint16_t>(low + 256u * high);
}
// The 16-bit value stored little-endian at `bytes`: one load on a
// little-endian machine.
inline uint16_t littleWord(const uint8_t *bytes) {
    if constexpr (std::endian::native == std::endian::little) {
        uint16_t value;
        std::memcpy(&value, bytes, sizeof value);
        return value;
    } else {
        return makeWord(bytes[0], bytes[1]);
    }
}

// Every read and pass here answers true when it did what it says and false
// when the stream fell short or refused.

// readRecordHeader when the header is not ahead of it in nextHeader.
bool readRecordHeaderFromStream(RecordStream &in);
// Reads the next header. A short read turns the record into an end-of-file
// record (type 1, length 0) and gives false. Inline: in the cell pass the
// header nearly always came with the body before it.
inline bool readRecordHeader(RecordStream &in) {
    if (in.headerAhead != HeaderAhead::Whole) return readRecordHeaderFromStream(in);
    in.headerAhead = HeaderAhead::None;
    std::memcpy(in.recordBuffer, in.nextHeader, kRecordHeaderSize);
    in.recordType = littleWord(in.nextHeader);
    in.recordLength = littleWord(in.nextHeader + 2);
    return true;
}
// The parts of readRecordBody that are not inline: a body read without the
// next header (or an empty or overlong one, never read), and the end of a read
// ahead that gave fewer bytes than the body and a header.
bool readRecordBodyAlone(RecordStream &in);
bool endShortReadAhead(RecordStream &in, uint32_t delivered);
// Reads recordLength bytes into the buffer; false when fewer bytes arrive or
// the body would not fit the buffer. With readsAhead the next header comes in
// the same read and is kept for readRecordHeader. Inline: every cell of the
// record pass takes this path.
inline bool readRecordBody(RecordStream &in) {
    const uint32_t length = in.recordLength;
    if (!in.readsAhead || length == 0 || length > kRecordBufferSize) return readRecordBodyAlone(in);
    // The buffer has room for a header past the longest body.
    const uint32_t delivered =
        in.stream->read(in.stream, in.recordBuffer, length + kRecordHeaderSize);
    if (delivered < length + kRecordHeaderSize) return endShortReadAhead(in, delivered);
    std::memcpy(in.nextHeader, in.recordBuffer + length, kRecordHeaderSize);
    in.headerAhead = HeaderAhead::Whole;
    return true;
}
// The same, and a body too long for the buffer is passed over, so that a
// reading that goes on after the failure starts at the next header.
bool readBodyOrPassOver(RecordStream &in);
// Passes over the current body without reading it; false on a failed seek.
bool skipRecordBody(RecordStream &in);
// Passes over a body too long for the buffer, which readRecordBody never
// reads, so that the next header read is a real one; false on a failed seek.
bool passOverlongBody(RecordStream &in);

// A 32-bit value and a double in the machine's byte order; stored bytes are
// reversed only where the machine's order differs (swapBytes).
inline uint32_t readLong(const RecordStream &in, const uint8_t *bytes) {
    uint8_t ordered[4];
    if (in.swapBytes)
        for (int i = 0; i < 4; ++i) ordered[i] = bytes[3 - i];
    else
        std::memcpy(ordered, bytes, 4);
    uint32_t value;
    std::memcpy(&value, ordered, sizeof value);
    return value;
}
inline double readDouble(const RecordStream &in, const uint8_t *bytes) {
    uint8_t ordered[8];
    if (in.swapBytes)
        for (int i = 0; i < 8; ++i) ordered[i] = bytes[7 - i];
    else
        std::memcpy(ordered, bytes, 8);
    double value;
    std::memcpy(&value, ordered, sizeof value);
    return value;
}
constexpr uint16_t attributeIndexOf(uint16_t word) { return static_cast<uint16_t>(word >> 3); }

// 1 when this machine stores doubles big-endian, 0 little-endian, -1 neither.
int probeByteOrder();

// Body access that reads bytes past the body's end as 0, so that a short
// record never exposes bytes of an earlier, longer one.
inline uint8_t bodyByte(const RecordStream &in, uint32_t offset) {
    return offset < in.recordLength ? in.recordBuffer[offset] : 0;
}
inline uint16_t bodyWord(const RecordStream &in, uint32_t offset) {
    if (offset < in.recordLength && in.recordLength - offset >= 2)
        return littleWord(in.recordBuffer + offset);
    return makeWord(bodyByte(in, offset), bodyByte(in, offset + 1));
}
// Copies `width` body bytes at offset into out, zero past the body's end.
inline void copyBodyBytes(const RecordStream &in, uint32_t offset, uint8_t *out, uint32_t width) {
    if (offset <= in.recordLength && width <= in.recordLength - offset) {
        std::memcpy(out, in.recordBuffer + offset, width);  // the whole of it in the body
        return;
    }
    for (uint32_t i = 0; i < width; ++i) out[i] = bodyByte(in, offset + i);
}
// The text at offset: up to its first NUL or the end of the body. An offset at
// or past the end gives an empty text. Returns its start; *length its bytes.
// Inline: every label cell takes it.
inline const char *bodyText(const RecordStream &in, uint32_t offset, uint32_t *length) {
    if (offset >= in.recordLength) {
        *length = 0;
        return "";
    }
    const char *start = reinterpret_cast<const char *>(in.recordBuffer) + offset;
    const void *nul = std::memchr(start, 0, in.recordLength - offset);
    *length = nul ? static_cast<uint32_t>(static_cast<const char *>(nul) - start)
                  : in.recordLength - offset;
    return start;
}

}  // namespace wbr

#endif
