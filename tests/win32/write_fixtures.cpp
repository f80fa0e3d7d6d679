// wbr-win32-fixtures OUTDIR: writes the workbooks that the Windows build is
// compared on with the Linux one, built in code: record streams as plain
// files, the same as compound files under each workbook stream name, a cut
// record stream, damaged compound files (among them the crafted ones that
// both compound-file helpers must answer alike), one with a large
// allocation table, one of many sheets and one without a workbook stream.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "hostkit/compound_writer.h"
#include "hostkit/record_builder.h"
#include "support/crafted_compound.h"
#include "support/hostile_fixtures.h"

namespace {

bool write(const std::string &folder, const std::string &name, const std::vector<uint8_t> &bytes) {
    std::ofstream out(folder + "/" + name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

void put32(std::vector<uint8_t> &bytes, std::size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: wbr-win32-fixtures OUTDIR\n");
        return 2;
    }
    const std::string folder = argv[1];
    struct Stream {
        const char *name;
        std::vector<uint8_t> bytes;
    };
    const std::vector<Stream> streams = {{"styled", hostile::styledStream()},
                                         {"bare", hostile::bareStream()},
                                         {"sheets", hostile::sheetsStream()}};
    bool ok = true;
    for (const Stream &stream : streams) {
        ok &= write(folder, std::string(stream.name) + ".wb2", stream.bytes);
        ok &= write(folder, std::string(stream.name) + "-perfectoffice.wb3",
                    hostkit::writeCompoundFile({{"PerfectOffice_MAIN", stream.bytes}}));
        ok &= write(folder, std::string(stream.name) + "-novell.wb3",
                    hostkit::writeCompoundFile({{"NOVELL_MAIN", stream.bytes}}));
    }
    const std::vector<uint8_t> &styled = streams[0].bytes;
    ok &= write(folder, "cut.wb2",
                std::vector<uint8_t>(styled.begin(), styled.begin() + styled.size() / 2));

    std::vector<uint8_t> good = hostkit::writeCompoundFile({{"PerfectOffice_MAIN", styled}});
    // The first directory sector lies far beyond the end of the file.
    std::vector<uint8_t> directoryGone = good;
    put32(directoryGone, 0x30, 0x00FFFFF0);
    ok &= write(folder, "damaged-directory.wb3", directoryGone);
    // Only the header sector is left.
    ok &= write(folder, "damaged-cut.wb3", std::vector<uint8_t>(good.begin(), good.begin() + 512));
    // Sheets "\xC4" and "\xE4" (A and a with diaeresis): names that a file
    // system ignoring case takes for one.
    hostkit::RecordBuilder cases;
    cases.beginFile();
    cases.beginSheet(0).sheetName("\xC4").extent(0, 0).label(0, 0, "upper").endSheet();
    cases.beginSheet(1).sheetName("\xE4").extent(0, 0).label(0, 0, "lower").endSheet();
    ok &= write(folder, "case-sheets.wb2", cases.endFile().bytes());
    // The damaged files that both compound-file helpers must answer alike.
    for (const crafted::File &file : crafted::damagedFiles(styled))
        ok &= write(folder, "crafted-" + file.name + ".wb3", file.bytes);
    ok &= write(folder, "large-table.wb3", crafted::withLargeTable(styled, 300));
    // Sheets enough that the helpers' kept tables serve many opens.
    ok &=
        write(folder, "many-sheets.wb3",
              hostkit::writeCompoundFile({{"PerfectOffice_MAIN", crafted::manySheetsStream(300)}}));
    ok &= write(folder, "no-workbook-stream.wb3",
                hostkit::writeCompoundFile({{"Contents", std::vector<uint8_t>(600, 7)}}));
    if (!ok) {
        std::fprintf(stderr, "wbr-win32-fixtures: cannot write into %s\n", folder.c_str());
        return 1;
    }
    return 0;
}
