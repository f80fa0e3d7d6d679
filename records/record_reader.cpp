#include "records/record_reader.h"

#include <cassert>
#include <cstring>

namespace wbr {

int readRecordHeaderFromStream(RecordStream &in) {
    assert(in.headerAhead != 1);
    int result = 0;
    if (in.headerAhead == 2 ||
        in.stream->read(in.stream, in.recordBuffer, kRecordHeaderSize) < kRecordHeaderSize) {
        in.headerAhead = 0;
        static const uint8_t endOfFile[4] = {0x01, 0x00, 0x00, 0x00};
        std::memcpy(in.recordBuffer, endOfFile, 4);
        result = 1;
    }
    in.recordType = littleWord(in.recordBuffer);
    in.recordLength = littleWord(in.recordBuffer + 2);
    return result;
}

int readRecordBodyAlone(RecordStream &in) {
    const uint32_t length = in.recordLength;
    if (length > kRecordBufferSize) return -1;
    if (length == 0) return 0;
    assert(!in.readsAhead);
    const uint32_t delivered = in.stream->read(in.stream, in.recordBuffer, length);
    if (delivered != length) return -1;
    return static_cast<int>(length);
}

int endShortReadAhead(RecordStream &in, uint32_t delivered) {
    const uint32_t length = in.recordLength;
    assert(delivered < length + kRecordHeaderSize);
    if (delivered < length) return -1;
    if (delivered > length) in.headerAhead = 2;  // the stream ends inside the next header
    return static_cast<int>(length);
}

int skipRecordBody(RecordStream &in) {
    assert(in.stream);
    if (in.recordLength == 0) return 0;
    return in.stream->seek(in.stream, in.recordLength, WBR_SEEK_FROM_CURRENT) ? 0 : 1;
}

int passOverlongBody(RecordStream &in) {
    return in.recordLength > kRecordBufferSize ? skipRecordBody(in) : 0;
}

bool readBodyOrPassOver(RecordStream &in) {
    if (readBody(in)) return true;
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
