// Compound files written by hostkit/compound_writer.h and then changed at the
// header's fields and in their sector tables, for the cases no writer makes:
// a very large allocation table, and the damaged files that both compound-file
// helpers must answer alike.
#ifndef TESTS_SUPPORT_CRAFTED_COMPOUND_H
#define TESTS_SUPPORT_CRAFTED_COMPOUND_H

#include <cstdint>
#include <string>
#include <vector>

namespace crafted {

// A workbook stream of `sheets` sheets of one cell each.
std::vector<uint8_t> manySheetsStream(uint32_t sheets);

// The compound file of one "PerfectOffice_MAIN" stream holding `stream`, its
// allocation table grown by `addedTableSectors` sectors of free entries
// (appended to the file and listed in the header and in extra allocation
// table sectors, as a writer that reserves room for growth leaves them). A
// well-formed file whose tables are nearly all of it. Empty when the writer
// fails.
std::vector<uint8_t> withLargeTable(const std::vector<uint8_t> &stream, uint32_t addedTableSectors);

// What both helpers make of a damaged file: no storage, or the workbook
// stream whole, or its first `streamBytes` bytes and then the end.
enum class Answer { Refused, Whole, Cut };

struct File {
    std::string name;  // a file name: letters, digits and '-'
    std::vector<uint8_t> bytes;
    Answer answer;
    std::size_t streamBytes;  // for Cut
};

// Damaged compound files, each with a name that says what is wrong: the
// header cut short, an allocation table that claims more sectors than the
// file holds, loops in the extra allocation table (DIFAT) and counts that
// disagree with it, the file cut inside its last sector, and more. Most hold
// `stream` as "PerfectOffice_MAIN"; the cut streams are built workbooks of
// their own.
std::vector<File> damagedFiles(const std::vector<uint8_t> &stream);

// Little-endian 32-bit words in a file.
uint32_t word32(const std::vector<uint8_t> &bytes, std::size_t at);
void setWord32(std::vector<uint8_t> &bytes, std::size_t at, uint32_t value);

}  // namespace crafted

#endif
