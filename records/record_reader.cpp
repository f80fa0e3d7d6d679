/*
 * Holds the less common paths behind the inline record readers, and the byte-order probe. A header
 * read sets the type and length that the body read or skip after it relies on, while headerAhead
 * carries what a body read already took of the next header.
 */
#include "records/record_reader.h"

#include <cassert>
#include <cstring>

namespace wbr {

bool readRecordHeaderFromStream(RecordStream &in) {
    assert(in.headerAhead != HeaderAhead::Whole);
    bool read = true;
    // After Short the stream has already ended inside this header, so it is not read again.
    if (in.headerAhead == HeaderAhead::Short ||
        in.stream->read(in.stream, in.recordBuffer, kRecordHeaderSize) < kRecordHeaderSize) {
        in.headerAhead = HeaderAhead::None;
        static const uint8_t endOfFile[4] = {0x01, 0x00, 0x00, 0x00};
        std::memcpy(in.recordBuffer, endOfFile, 4);
        read = false;
    }
    in.recordType = littleWord(in.recordBuffer);
    in.recordLength = littleWord(in.recordBuffer + 2);
    return read;
}

bool readRecordBodyAlone(RecordStream &in) {
    const uint32_t length = in.recordLength;
    // Nothing has been consumed here, which is what lets passOverlongBody seek over the whole body
    // afterwards.
    if (length > kRecordBufferSize) return false;
    if (length == 0) return true;
    assert(!in.readsAhead);
    return in.stream->read(in.stream, in.recordBuffer, length) == length;
}

bool endShortReadAhead(RecordStream &in, uint32_t delivered) {
    const uint32_t length = in.recordLength;
    assert(delivered < length + kRecordHeaderSize);
    if (delivered < length) return false;
    // The stream ends inside the next header.
    if (delivered > length) in.headerAhead = HeaderAhead::Short;
    return true;
}

bool skipRecordBody(RecordStream &in) {
    assert(in.stream);
    if (in.recordLength == 0) return true;
    return in.stream->seek(in.stream, in.recordLength, WBR_SEEK_FROM_CURRENT) != 0;
}

bool passOverlongBody(RecordStream &in) {
    return in.recordLength > kRecordBufferSize ? skipRecordBody(in) : true;
}

bool readBodyOrPassOver(RecordStream &in) {
    if (readRecordBody(in)) return true;
    passOverlongBody(in);
    return false;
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

}  // namespace wbr
