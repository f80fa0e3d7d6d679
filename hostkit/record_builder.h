// Builds workbook record streams in memory, for fixtures, seeds, benchmarks
// and the sample workbook.
#ifndef HOSTKIT_RECORD_BUILDER_H
#define HOSTKIT_RECORD_BUILDER_H

#include <cstdint>
#include <string>
#include <vector>

#include "records/record_types.h"

namespace hostkit {

// A record body assembled field by field, little-endian.
class Body {
public:
    Body &u8(uint8_t v);
    Body &u16(uint16_t v);
    Body &u32(uint32_t v);
    Body &f64(double v);
    Body &bytes(const std::vector<uint8_t> &v);
    // The text's bytes and, unless withNul is false, a terminating NUL.
    Body &text(const std::string &v, bool withNul = true);
    Body &zeros(std::size_t count);
    const std::vector<uint8_t> &data() const { return data_; }
    operator const std::vector<uint8_t> &() const { return data_; }

private:
    std::vector<uint8_t> data_;
};

// Record types are named in records/record_types.h (wbr::record::k...); the
// named methods below build well-formed records of the common types, and
// record(type, body) any record at all.
class RecordBuilder {
public:
    // Any record. The length field is the body's size (at most 65535; a larger
    // body aborts) unless given.
    RecordBuilder &record(uint16_t type, const std::vector<uint8_t> &body = {});
    RecordBuilder &recordWithLength(uint16_t type, uint16_t length,
                                    const std::vector<uint8_t> &body);
    RecordBuilder &raw(const std::vector<uint8_t> &bytes);

    // Stream offset of the next record.
    uint32_t offset() const { return static_cast<uint32_t>(data_.size()); }
    const std::vector<uint8_t> &bytes() const { return data_; }

    // Structure.
    RecordBuilder &beginFile(uint16_t version = 0x1002);           // 0x00
    RecordBuilder &endFile();                                      // 0x01
    RecordBuilder &beginSheet(uint8_t number);                     // 0xCA; note offset() first
    RecordBuilder &endSheet();                                     // 0xCB
    RecordBuilder &sheetName(const std::string &name);             // 0xCC
    RecordBuilder &extent(uint16_t lastColumn, uint16_t lastRow);  // 0x96, one entry

    // Cells; column and row 0-based, attribute word as in the file.
    RecordBuilder &blank(uint8_t column, uint16_t row, uint16_t attributeWord = 0);
    RecordBuilder &integer(uint8_t column, uint16_t row, int16_t value, uint16_t attributeWord = 0);
    RecordBuilder &number(uint8_t column, uint16_t row, double value, uint16_t attributeWord = 0);
    RecordBuilder &label(uint8_t column, uint16_t row, const std::string &text,
                         uint16_t attributeWord = 0, char prefix = '\'');
    // A formula with a numeric cached result and a short formula body.
    RecordBuilder &formula(uint8_t column, uint16_t row, double result, uint16_t attributeWord = 0);
    // A formula whose eight result bytes are given as they stand in the file.
    RecordBuilder &formulaRaw(uint8_t column, uint16_t row, const std::vector<uint8_t> &result8,
                              uint16_t attributeWord = 0);
    RecordBuilder &stringResult(uint8_t column, uint16_t row, const std::string &text,
                                uint16_t attributeWord = 0);  // 0x33

    // Styles.
    RecordBuilder &font(uint16_t size, uint8_t styleBits, const std::string &face);  // 0xCF
    RecordBuilder &namedStyle(uint16_t number, uint16_t attributeWord,
                              const std::string &name);                     // 0xD0
    RecordBuilder &attribute(const std::vector<uint8_t> &elevenBytes);      // 0xCE
    RecordBuilder &customFormat(uint16_t number, const std::string &text);  // 0xE6

    // Page setup. The print-settings bracket records take any body.
    RecordBuilder &refusalFlag(uint16_t value);                                // 0x4C
    RecordBuilder &printSettingsBegin(const std::vector<uint8_t> &body = {});  // 0x109
    RecordBuilder &printSettingsEnd(const std::vector<uint8_t> &body = {});    // 0x10A
    RecordBuilder &printFlag1(uint8_t value);                                  // 0x101
    RecordBuilder &printFlag2(uint8_t value);                                  // 0x102
    RecordBuilder &pageHeader(const std::string &text, bool withNul = true);   // 0x26
    RecordBuilder &pageFooter(const std::string &text, bool withNul = true);   // 0x25

    // Sheet layout; sizes are size words as in the file (bit 15 marks the
    // low 12 bits as the size), columns and rows 0-based.
    RecordBuilder &dimensions(uint8_t lastColumn, uint16_t lastRow);                    // 0x06
    RecordBuilder &defaultRowHeight(uint16_t sizeWord);                                 // 0xD2
    RecordBuilder &defaultColumnWidth(uint16_t sizeWord);                               // 0xD4
    RecordBuilder &rowHeight(uint16_t row, uint16_t sizeWord);                          // 0xD6
    RecordBuilder &rowHeights(uint16_t firstRow, uint16_t lastRow, uint16_t sizeWord);  // 0x105
    RecordBuilder &columnWidth(uint16_t column, uint16_t sizeWord);                     // 0xD8
    // Bit b of byte i hides row 8i + b + 1 (1-based) or column 8i + b (0-based).
    RecordBuilder &hiddenRows(const std::vector<uint8_t> &bitmap);          // 0xDC
    RecordBuilder &hiddenColumns(const std::vector<uint8_t> &bitmap);       // 0xDE
    RecordBuilder &columnAttribute(uint16_t column, uint16_t attributeId);  // 0xE7

private:
    std::vector<uint8_t> data_;
};

// The attribute word that names attribute id (1-based) in a cell record.
constexpr uint16_t attributeWordFor(uint16_t id) { return static_cast<uint16_t>(id << 3); }

}  // namespace hostkit

#endif
