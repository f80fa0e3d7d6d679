#include "hostkit/record_builder.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace hostkit {

Body &Body::u8(uint8_t v) {
    data_.push_back(v);
    return *this;
}

Body &Body::u16(uint16_t v) {
    data_.push_back(static_cast<uint8_t>(v & 0xFF));
    data_.push_back(static_cast<uint8_t>(v >> 8));
    return *this;
}

Body &Body::u32(uint32_t v) {
    for (int i = 0; i < 4; ++i) data_.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return *this;
}

Body &Body::f64(double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    for (int i = 0; i < 8; ++i) data_.push_back(static_cast<uint8_t>(bits >> (8 * i)));
    return *this;
}

Body &Body::bytes(const std::vector<uint8_t> &v) {
    data_.insert(data_.end(), v.begin(), v.end());
    return *this;
}

Body &Body::text(const std::string &v, bool withNul) {
    data_.insert(data_.end(), v.begin(), v.end());
    if (withNul) data_.push_back(0);
    return *this;
}

Body &Body::zeros(std::size_t count) {
    data_.insert(data_.end(), count, 0);
    return *this;
}

RecordBuilder &RecordBuilder::record(uint16_t type, const std::vector<uint8_t> &body) {
    // A length field cannot hold more; a silently cut length would build a
    // different workbook than the fixture meant.
    if (body.size() > UINT16_MAX) {
        std::fprintf(stderr, "RecordBuilder: body of %zu bytes for record 0x%X\n", body.size(),
                     static_cast<unsigned>(type));
        std::abort();
    }
    return recordWithLength(type, static_cast<uint16_t>(body.size()), body);
}

RecordBuilder &RecordBuilder::recordWithLength(uint16_t type, uint16_t length,
                                               const std::vector<uint8_t> &body) {
    raw(Body().u16(type).u16(length));
    return raw(body);
}

RecordBuilder &RecordBuilder::raw(const std::vector<uint8_t> &bytes) {
    data_.insert(data_.end(), bytes.begin(), bytes.end());
    return *this;
}

RecordBuilder &RecordBuilder::beginFile(uint16_t version) {
    return record(0x00, Body().u16(version));
}
RecordBuilder &RecordBuilder::endFile() { return record(0x01); }
RecordBuilder &RecordBuilder::beginSheet(uint8_t number) {
    return record(0xCA, Body().u8(number).u8(0));
}
RecordBuilder &RecordBuilder::endSheet() { return record(0xCB, Body().u8(0).u8(0)); }
RecordBuilder &RecordBuilder::sheetName(const std::string &name) {
    return record(0xCC, Body().text(name));
}
RecordBuilder &RecordBuilder::extent(uint16_t lastColumn, uint16_t lastRow) {
    return record(0x96, Body().u16(lastColumn).u16(0).u16(lastRow));
}

namespace {
Body cellHead(uint8_t column, uint16_t row, uint16_t attributeWord) {
    Body body;
    body.u8(column).u8(0).u16(row).u16(attributeWord);
    return body;
}
}  // namespace

RecordBuilder &RecordBuilder::blank(uint8_t column, uint16_t row, uint16_t attributeWord) {
    return record(0x0C, cellHead(column, row, attributeWord));
}
RecordBuilder &RecordBuilder::integer(uint8_t column, uint16_t row, int16_t value,
                                      uint16_t attributeWord) {
    return record(0x0D, cellHead(column, row, attributeWord).u16(static_cast<uint16_t>(value)));
}
RecordBuilder &RecordBuilder::number(uint8_t column, uint16_t row, double value,
                                     uint16_t attributeWord) {
    return record(0x0E, cellHead(column, row, attributeWord).f64(value));
}
RecordBuilder &RecordBuilder::label(uint8_t column, uint16_t row, const std::string &text,
                                    uint16_t attributeWord, char prefix) {
    return record(0x0F,
                  cellHead(column, row, attributeWord).u8(static_cast<uint8_t>(prefix)).text(text));
}
RecordBuilder &RecordBuilder::formula(uint8_t column, uint16_t row, double result,
                                      uint16_t attributeWord) {
    // Cached result, a formula length of 2 and a two-byte formula body.
    return record(0x10,
                  cellHead(column, row, attributeWord).f64(result).u16(2).u16(0).u16(0).u8(3));
}
RecordBuilder &RecordBuilder::formulaRaw(uint8_t column, uint16_t row,
                                         const std::vector<uint8_t> &result8,
                                         uint16_t attributeWord) {
    return record(0x10,
                  cellHead(column, row, attributeWord).bytes(result8).u16(2).u16(0).u16(0).u8(3));
}
RecordBuilder &RecordBuilder::stringResult(uint8_t column, uint16_t row, const std::string &text,
                                           uint16_t attributeWord) {
    return record(0x33, cellHead(column, row, attributeWord).u8('\'').text(text));
}

RecordBuilder &RecordBuilder::font(uint16_t size, uint8_t styleBits, const std::string &face) {
    return record(0xCF, Body().u16(size).u8(styleBits).u8(0).text(face));
}
RecordBuilder &RecordBuilder::namedStyle(uint16_t number, uint16_t attributeWord,
                                         const std::string &name) {
    return record(0xD0, Body().u16(number).u16(attributeWord).text(name));
}
RecordBuilder &RecordBuilder::attribute(const std::vector<uint8_t> &elevenBytes) {
    return record(0xCE, elevenBytes);
}
RecordBuilder &RecordBuilder::customFormat(uint16_t number, const std::string &text) {
    return record(0xE6, Body().u16(number).text(text));
}

}  // namespace hostkit
