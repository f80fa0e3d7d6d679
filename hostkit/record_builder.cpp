/*
 * Assembles workbook record streams in memory. Body appends fields to a byte vector, and
 * RecordBuilder puts a type and a length before such a body and appends both to its own stream.
 * The named methods lay out one record type each and go through record(), which refuses a body too
 * large for the length field, while recordWithLength() and raw() write what they are given. The
 * order of records is not checked: the stream holds them in the order of the calls.
 */
#include "hostkit/record_builder.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "records/record_types.h"

namespace hostkit {

namespace record = wbr::record;

Body &Body::u8(uint8_t v) {
    data_.push_back(v);
    return *this;
}

Body &Body::u16(uint16_t v) {
    // Low byte first: 0x1002 goes out as 02 10.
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
    // Copying the bit pattern into an integer lets the shifts fix the byte order, whatever the
    // host's own is. 1.0 is 0x3FF0000000000000 and goes out as six zero bytes, then F0 3F.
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
    // The NUL counts towards the record's length, so an empty text still takes one byte.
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
    // A body of exactly 65535 bytes passes the check, so the cast never cuts the length.
    return recordWithLength(type, static_cast<uint16_t>(body.size()), body);
}

RecordBuilder &RecordBuilder::recordWithLength(uint16_t type, uint16_t length,
                                               const std::vector<uint8_t> &body) {
    // The four-byte header. length is not compared with the body, so the two may disagree;
    // beginFile() with its default version gives 00 00 02 00 and then the body 02 10.
    raw(Body().u16(type).u16(length));
    return raw(body);
}

RecordBuilder &RecordBuilder::raw(const std::vector<uint8_t> &bytes) {
    data_.insert(data_.end(), bytes.begin(), bytes.end());
    return *this;
}

RecordBuilder &RecordBuilder::beginFile(uint16_t version) {
    return record(record::kBeginningOfFile, Body().u16(version));
}
RecordBuilder &RecordBuilder::endFile() { return record(record::kEndOfFile); }
RecordBuilder &RecordBuilder::beginSheet(uint8_t number) {
    return record(record::kBeginningOfSheet, Body().u8(number).u8(0));
}
RecordBuilder &RecordBuilder::endSheet() { return record(record::kEndOfSheet, Body().u8(0).u8(0)); }
RecordBuilder &RecordBuilder::sheetName(const std::string &name) {
    return record(record::kSheetName, Body().text(name));
}
RecordBuilder &RecordBuilder::extent(uint16_t lastColumn, uint16_t lastRow) {
    // A zero word stands between the two values: extent(3, 9) has the body 03 00 00 00 09 00.
    return record(record::kSheetExtent, Body().u16(lastColumn).u16(0).u16(lastRow));
}

namespace {
// The six bytes that open every cell record here: column, a zero byte, row, attribute word. Column
// 2, row 258 and word 8 give 02 00 02 01 08 00. Callers append the value to the returned
// temporary, which lives until record() has copied it.
Body cellHead(uint8_t column, uint16_t row, uint16_t attributeWord) {
    Body body;
    body.u8(column).u8(0).u16(row).u16(attributeWord);
    return body;
}
}  // namespace

RecordBuilder &RecordBuilder::blank(uint8_t column, uint16_t row, uint16_t attributeWord) {
    return record(record::kBlankCell, cellHead(column, row, attributeWord));
}
RecordBuilder &RecordBuilder::integer(uint8_t column, uint16_t row, int16_t value,
                                      uint16_t attributeWord) {
    // The cast keeps the two's complement bits: -2 becomes 0xFFFE and goes out as FE FF.
    return record(record::kIntegerCell,
                  cellHead(column, row, attributeWord).u16(static_cast<uint16_t>(value)));
}
RecordBuilder &RecordBuilder::number(uint8_t column, uint16_t row, double value,
                                     uint16_t attributeWord) {
    return record(record::kNumberCell, cellHead(column, row, attributeWord).f64(value));
}
RecordBuilder &RecordBuilder::label(uint8_t column, uint16_t row, const std::string &text,
                                    uint16_t attributeWord, char prefix) {
    // The prefix is one byte ahead of the text: "Hi" with the default prefix gives 27 48 69 00
    // after the cell head.
    return record(record::kLabelCell,
                  cellHead(column, row, attributeWord).u8(static_cast<uint8_t>(prefix)).text(text));
}
RecordBuilder &RecordBuilder::formula(uint8_t column, uint16_t row, double result,
                                      uint16_t attributeWord) {
    // Cached result, a formula length of 2 and a two-byte formula body.
    return record(record::kFormulaCell,
                  cellHead(column, row, attributeWord).f64(result).u16(2).u16(0).u16(0).u8(3));
}
RecordBuilder &RecordBuilder::formulaRaw(uint8_t column, uint16_t row,
                                         const std::vector<uint8_t> &result8,
                                         uint16_t attributeWord) {
    // The same layout as formula(), with the result bytes copied unconverted. Their number is not
    // checked: other than eight would shift the fields behind them.
    return record(record::kFormulaCell,
                  cellHead(column, row, attributeWord).bytes(result8).u16(2).u16(0).u16(0).u8(3));
}
RecordBuilder &RecordBuilder::stringResult(uint8_t column, uint16_t row, const std::string &text,
                                           uint16_t attributeWord) {
    // Laid out as label() does it, with the prefix fixed to an apostrophe.
    return record(record::kStringCell, cellHead(column, row, attributeWord).u8('\'').text(text));
}

RecordBuilder &RecordBuilder::font(uint16_t size, uint8_t styleBits, const std::string &face) {
    return record(record::kFont, Body().u16(size).u8(styleBits).u8(0).text(face));
}
RecordBuilder &RecordBuilder::namedStyle(uint16_t number, uint16_t attributeWord,
                                         const std::string &name) {
    return record(record::kNamedStyle, Body().u16(number).u16(attributeWord).text(name));
}
RecordBuilder &RecordBuilder::attribute(const std::vector<uint8_t> &elevenBytes) {
    // The size is not checked; the length field follows the vector, even when it does not hold
    // eleven bytes.
    return record(record::kAttribute, elevenBytes);
}
RecordBuilder &RecordBuilder::customFormat(uint16_t number, const std::string &text) {
    return record(record::kFormat, Body().u16(number).text(text));
}

RecordBuilder &RecordBuilder::refusalFlag(uint16_t value) {
    return record(record::kRefusalFlag, Body().u16(value));
}
RecordBuilder &RecordBuilder::printSettingsBegin(const std::vector<uint8_t> &body) {
    // With the default empty body the record is its header alone, with length 0.
    return record(record::kPrintSettingsBegin, body);
}
RecordBuilder &RecordBuilder::printSettingsEnd(const std::vector<uint8_t> &body) {
    return record(record::kPrintSettingsEnd, body);
}
RecordBuilder &RecordBuilder::printFlag1(uint8_t value) {
    return record(record::kPrintFlag1, Body().u8(value));
}
RecordBuilder &RecordBuilder::printFlag2(uint8_t value) {
    return record(record::kPrintFlag2, Body().u8(value));
}
RecordBuilder &RecordBuilder::pageHeader(const std::string &text, bool withNul) {
    // Without the NUL the length field alone marks the end of the text: "A" makes a body of one
    // byte instead of two.
    return record(record::kPageHeader, Body().text(text, withNul));
}
RecordBuilder &RecordBuilder::pageFooter(const std::string &text, bool withNul) {
    return record(record::kPageFooter, Body().text(text, withNul));
}

RecordBuilder &RecordBuilder::dimensions(uint8_t lastColumn, uint16_t lastRow) {
    // Four zero bytes come before the last column and row, so the body is always eight bytes:
    // dimensions(2, 9) gives 00 00 00 00 02 00 09 00.
    return record(record::kDimensions, Body().zeros(4).u8(lastColumn).u8(0).u16(lastRow));
}
RecordBuilder &RecordBuilder::defaultRowHeight(uint16_t sizeWord) {
    // Size words are written unchanged, here and in the methods below, so the caller sets bit 15:
    // a size of 20 is passed as 0x8014 and goes out as 14 80.
    return record(record::kDefaultRowHeight, Body().u16(sizeWord));
}
RecordBuilder &RecordBuilder::defaultColumnWidth(uint16_t sizeWord) {
    return record(record::kDefaultColumnWidth, Body().u16(sizeWord));
}
RecordBuilder &RecordBuilder::rowHeight(uint16_t row, uint16_t sizeWord) {
    return record(record::kRowHeight, Body().u16(row).u16(sizeWord));
}
RecordBuilder &RecordBuilder::rowHeights(uint16_t firstRow, uint16_t lastRow, uint16_t sizeWord) {
    // Both rows go out as given; they are neither compared nor swapped.
    return record(record::kRowHeightRange, Body().u16(firstRow).u16(lastRow).u16(sizeWord));
}
RecordBuilder &RecordBuilder::columnWidth(uint16_t column, uint16_t sizeWord) {
    return record(record::kColumnWidth, Body().u16(column).u16(sizeWord));
}
RecordBuilder &RecordBuilder::hiddenRows(const std::vector<uint8_t> &bitmap) {
    // The bitmap may have any length that record() accepts. A single byte 0x05 has bits 0 and 2
    // set and names rows 1 and 3, counted from 1.
    return record(record::kHiddenRows, bitmap);
}
RecordBuilder &RecordBuilder::hiddenColumns(const std::vector<uint8_t> &bitmap) {
    // Bits count from column 0 here, so the same byte 0x05 names columns 0 and 2.
    return record(record::kHiddenColumns, bitmap);
}
RecordBuilder &RecordBuilder::columnAttribute(uint16_t column, uint16_t attributeId) {
    // The id is written without the shift that attributeWordFor() makes for cell records: 3 goes
    // out as 03 00, where a cell's word would be 18 00.
    return record(record::kColumnAttribute, Body().u16(column).u16(attributeId));
}

}  // namespace hostkit
