// wbr on compound files that are damaged, or hold a later version's
// workbook: each says what is wrong.
#include <gtest/gtest.h>

#include "hostkit/compound_writer.h"
#include "hostkit/record_builder.h"
#include "support/cli_fixtures.h"
#include "support/cli_run.h"

namespace {

using clitest::runCli;

// Builds valid compound files, then breaks one chosen field at a time and checks the message wbr
// gives. The two word helpers read and write 32-bit little-endian values; compound() uses the
// reader to find the directory entry and the allocation table, and the test patches through the
// offsets it returns. Those offsets hold only for the bytes they were returned with.
uint32_t word32(const std::vector<uint8_t> &bytes, std::size_t at) {
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | uint32_t{bytes[at + 3]} << 24;
}

void setWord32(std::vector<uint8_t> &bytes, std::size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// A workbook stream of about 14 KB (big sectors) in a compound file of
// 512-byte sectors, and where its directory entry and the first sector of
// the allocation table lie.
struct Compound {
    std::vector<uint8_t> bytes;
    std::size_t entry = 0;
    std::size_t table = 0;
};

// The name is a parameter so that the same layout can carry a workbook stream, a later version's
// stream or an unrelated one. Only the first directory sector is searched, by the first letter of
// the name, so that letter must differ from those of the other entries.
Compound compound(const std::string &name) {
    hostkit::RecordBuilder b;
    b.beginFile().beginSheet(0).extent(0, 0);
    for (uint16_t row = 0; row < 800; ++row) b.number(0, row, row);
    b.endSheet().endFile();
    Compound c;
    c.bytes = hostkit::writeCompoundFile({{name, b.bytes()}});
    // The header fills the first 512 bytes, so sector n starts at (n + 1) * 512; sector 3, for
    // example, lies at 2048.
    const std::size_t directory = (word32(c.bytes, 0x30) + 1) * 512;
    for (std::size_t at = directory; at < directory + 512; at += 128)
        if (c.bytes[at] == static_cast<uint8_t>(name[0])) c.entry = at;
    c.table = (word32(c.bytes, 0x4C) + 1) * 512;
    return c;
}

TEST(WbrCompoundDamage, EachFaultIsNamed) {
    Compound loop = compound("PerfectOffice_MAIN");
    const uint32_t first = word32(loop.bytes, loop.entry + 0x74);
    const uint32_t second = word32(loop.bytes, loop.table + 4 * first);
    // The table holds each sector's successor in a 4-byte slot. With first pointing to second and
    // second now to first, following the chain never reaches its end.
    setWord32(loop.bytes, loop.table + 4 * second, first);  // the chain leads back
    Compound oversized = compound("PerfectOffice_MAIN");
    // Only the recorded size changes, to nearly 2 GB; the sectors stay as they were.
    setWord32(oversized.bytes, oversized.entry + 0x78, 0x7FFFFFF0);
    const struct {
        const char *what;
        std::vector<uint8_t> bytes;
        const char *message;
    } cases[] = {
        {"a loop in the sector chain", loop.bytes, "a damaged compound file"},
        {"a stream larger than the file", oversized.bytes,
         "a damaged compound file: its workbook stream \"PerfectOffice_MAIN\" cannot be read"},
        {"a later version's stream", compound("NativeContent_MAIN").bytes,
         "a workbook of a later format version (its workbook stream is named "
         "\"NativeContent_MAIN\"), which this reader does not read"},
        {"no workbook stream", compound("WordDocument").bytes,
         "a compound file without a workbook stream"},
    };
    clitest::TempDir dir;
    for (const auto &c : cases) {
        std::string file = dir.file("book.wb3", c.bytes);
        clitest::RunResult run = runCli({"csv", file});
        EXPECT_EQ(run.exitCode, 1) << c.what;
        EXPECT_TRUE(clitest::isOneLineNaming(run.err, file)) << c.what << ": " << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.what << ": " << run.err;
    }
}

}  // namespace
