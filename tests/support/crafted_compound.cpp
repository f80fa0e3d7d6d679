#include "support/crafted_compound.h"

#include "hostkit/compound_writer.h"
#include "hostkit/record_builder.h"

namespace crafted {

namespace {

// Header fields of a compound file (all little-endian).
constexpr std::size_t kHeaderSize = 512;
constexpr std::size_t kSectorShift = 0x1E;
constexpr std::size_t kTableSectors = 0x2C;
constexpr std::size_t kFirstExtraSector = 0x44;
constexpr std::size_t kExtraSectors = 0x48;
constexpr std::size_t kHeaderTable = 0x4C;  // the first 109 table sectors
constexpr uint32_t kHeaderTableEntries = 109;
constexpr uint32_t kFree = 0xFFFFFFFF;
constexpr uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr uint32_t kTableSector = 0xFFFFFFFD;
constexpr uint32_t kExtraSector = 0xFFFFFFFC;
// The writer's sectors for files of this size.
constexpr std::size_t kSector = 512;
constexpr uint32_t kEntriesPerSector = kSector / 4;

std::size_t sectorAt(uint32_t index) { return kHeaderSize + std::size_t{index} * kSector; }

// The sectors of the allocation table, as the header and the extra table
// sectors list them (the extra table followed by its count, not by its links).
std::vector<uint32_t> tableSectors(const std::vector<uint8_t> &file) {
    const uint32_t count = word32(file, kTableSectors);
    std::vector<uint32_t> sectors;
    for (uint32_t i = 0; i < count && i < kHeaderTableEntries; ++i)
        sectors.push_back(word32(file, kHeaderTable + 4 * i));
    uint32_t extra = word32(file, kFirstExtraSector);
    for (uint32_t n = word32(file, kExtraSectors); n > 0 && sectors.size() < count; --n) {
        for (uint32_t i = 0; i + 1 < kEntriesPerSector && sectors.size() < count; ++i)
            sectors.push_back(word32(file, sectorAt(extra) + 4 * i));
        extra = word32(file, sectorAt(extra) + kSector - 4);
    }
    return sectors;
}

std::vector<uint8_t> compoundOf(const std::vector<uint8_t> &stream) {
    return hostkit::writeCompoundFile({{"PerfectOffice_MAIN", stream}});
}

std::vector<uint8_t> cut(const std::vector<uint8_t> &file, std::size_t size) {
    return std::vector<uint8_t>(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(size));
}

// The file with the last sector of the workbook stream's chain moved to the
// end of the file, so that cutting the file cuts the stream's data. The
// stream is the first after the root entry and in big sectors.
std::vector<uint8_t> streamEndsTheFile(std::vector<uint8_t> file) {
    const std::vector<uint32_t> table = tableSectors(file);
    auto entryAt = [&](uint32_t sector) {
        return sectorAt(table[sector / kEntriesPerSector]) + 4 * (sector % kEntriesPerSector);
    };
    const std::size_t entry = sectorAt(word32(file, 0x30)) + 128;
    uint32_t before = kEndOfChain, last = word32(file, entry + 0x74);
    while (word32(file, entryAt(last)) != kEndOfChain) {
        before = last;
        last = word32(file, entryAt(last));
    }
    const auto moved = static_cast<uint32_t>((file.size() - kHeaderSize) / kSector);
    if (before == kEndOfChain || std::size_t{moved} >= table.size() * kEntriesPerSector) return {};
    file.insert(file.end(), file.begin() + static_cast<std::ptrdiff_t>(sectorAt(last)),
                file.begin() + static_cast<std::ptrdiff_t>(sectorAt(last) + kSector));
    setWord32(file, entryAt(before), moved);
    setWord32(file, entryAt(moved), kEndOfChain);
    setWord32(file, entryAt(last), kFree);
    return file;
}

}  // namespace

uint32_t word32(const std::vector<uint8_t> &bytes, std::size_t at) {
    return uint32_t{bytes[at]} | uint32_t{bytes[at + 1]} << 8 | uint32_t{bytes[at + 2]} << 16 |
           uint32_t{bytes[at + 3]} << 24;
}

void setWord32(std::vector<uint8_t> &bytes, std::size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

std::vector<uint8_t> manySheetsStream(uint32_t sheets) {
    hostkit::RecordBuilder b;
    b.beginFile();
    for (uint32_t i = 0; i < sheets; ++i) {
        b.beginSheet(static_cast<uint8_t>(i));
        b.extent(1, 1);
        b.integer(0, 0, static_cast<int16_t>(i % 30000));
        b.endSheet();
    }
    b.endFile();
    return b.bytes();
}

std::vector<uint8_t> withLargeTable(const std::vector<uint8_t> &stream,
                                    uint32_t addedTableSectors) {
    std::vector<uint8_t> file = compoundOf(stream);
    if (file.size() < kHeaderSize || (file[kSectorShift] | file[kSectorShift + 1] << 8) != 9)
        return {};
    file.resize(kHeaderSize + (file.size() - kHeaderSize + kSector - 1) / kSector * kSector, 0);
    std::vector<uint32_t> table = tableSectors(file);
    const auto sectors = static_cast<uint32_t>((file.size() - kHeaderSize) / kSector);
    const auto total = static_cast<uint32_t>(table.size()) + addedTableSectors;
    const uint32_t perExtra = kEntriesPerSector - 1;
    const uint32_t extras =
        total > kHeaderTableEntries ? (total - kHeaderTableEntries + perExtra - 1) / perExtra : 0;
    if (std::size_t{total} * kEntriesPerSector < std::size_t{sectors} + addedTableSectors + extras)
        return {};  // the grown table would not cover its own sectors
    file.resize(file.size() + std::size_t{addedTableSectors + extras} * kSector, 0xFF);
    for (uint32_t i = 0; i < addedTableSectors; ++i) table.push_back(sectors + i);
    auto setEntry = [&](uint32_t sector, uint32_t value) {
        setWord32(file,
                  sectorAt(table[sector / kEntriesPerSector]) + 4 * (sector % kEntriesPerSector),
                  value);
    };
    for (uint32_t i = 0; i < addedTableSectors; ++i) setEntry(sectors + i, kTableSector);
    const uint32_t firstExtra = sectors + addedTableSectors;
    for (uint32_t i = 0; i < extras; ++i) setEntry(firstExtra + i, kExtraSector);

    setWord32(file, kTableSectors, total);
    for (uint32_t i = 0; i < kHeaderTableEntries; ++i)
        setWord32(file, kHeaderTable + 4 * i, i < total ? table[i] : kFree);
    setWord32(file, kFirstExtraSector, extras ? firstExtra : kEndOfChain);
    setWord32(file, kExtraSectors, extras);
    for (uint32_t e = 0; e < extras; ++e) {
        const std::size_t at = sectorAt(firstExtra + e);
        for (uint32_t i = 0; i < perExtra; ++i) {
            const std::size_t listed = kHeaderTableEntries + std::size_t{e} * perExtra + i;
            setWord32(file, at + 4 * i, listed < total ? table[listed] : kFree);
        }
        setWord32(file, at + 4 * perExtra, e + 1 < extras ? firstExtra + e + 1 : kEndOfChain);
    }
    return file;
}

std::vector<File> damagedFiles(const std::vector<uint8_t> &stream) {
    const std::vector<uint8_t> good = compoundOf(stream);
    std::vector<File> files;
    auto refused = [&](const char *name, std::vector<uint8_t> bytes) {
        files.push_back({name, std::move(bytes), Answer::Refused, 0});
    };
    // The header cut short, or nothing after it.
    refused("header-cut-80", cut(good, 0x50));
    refused("header-cut-511", cut(good, kHeaderSize - 1));
    refused("header-only", cut(good, kHeaderSize));
    // The file cut inside, or before, its last sector: the allocation table's.
    refused("table-sector-cut", cut(good, good.size() - 100));
    refused("table-sector-missing", cut(good, good.size() - kSector));

    // More table sectors than the file holds sectors, or one listed outside it.
    std::vector<uint8_t> tableBeyond = good;
    setWord32(tableBeyond, kTableSectors, 100);
    refused("table-larger-than-file", tableBeyond);
    std::vector<uint8_t> tableHuge = good;
    setWord32(tableHuge, kTableSectors, 0x00400000);
    refused("table-count-huge", tableHuge);
    std::vector<uint8_t> tableOutside = good;
    setWord32(tableOutside, kTableSectors, 2);
    setWord32(tableOutside, kHeaderTable + 4, 0x00100000);
    refused("table-sector-outside-file", tableOutside);

    // The extra allocation table (DIFAT) of a file with more table sectors
    // than the header lists: its chain leads back to its first sector after
    // its last, or after its first, or its count goes on past its end, falls
    // short, or it starts outside the file.
    const std::vector<uint8_t> grown = withLargeTable(stream, 400);
    const uint32_t first = word32(grown, kFirstExtraSector);
    const uint32_t extras = word32(grown, kExtraSectors);
    const std::size_t firstLink = sectorAt(first) + kSector - 4;
    std::vector<uint8_t> loopAfterLast = grown;
    for (uint32_t n = 0, at = first; n < extras; ++n) {
        const uint32_t next = word32(grown, sectorAt(at) + kSector - 4);
        if (next == kEndOfChain) setWord32(loopAfterLast, sectorAt(at) + kSector - 4, first);
        at = next;
    }
    files.push_back({"extra-table-loop-after-last", loopAfterLast, Answer::Whole, 0});
    std::vector<uint8_t> loopAfterFirst = grown;
    setWord32(loopAfterFirst, firstLink, first);
    files.push_back({"extra-table-loop-after-first", loopAfterFirst, Answer::Whole, 0});
    std::vector<uint8_t> countPastLoop = loopAfterLast;
    setWord32(countPastLoop, kExtraSectors, extras + 5);
    refused("extra-table-count-past-loop", countPastLoop);
    std::vector<uint8_t> countShort = grown;
    setWord32(countShort, kExtraSectors, extras - 1);
    refused("extra-table-count-short", countShort);
    std::vector<uint8_t> extraOutside = grown;
    setWord32(extraOutside, kFirstExtraSector, 0x00100000);
    refused("extra-table-outside-file", extraOutside);

    // A workbook stream in big sectors whose last sector ends the file, cut
    // after the stream's bytes, inside them, or before the sector: the
    // stream ends before the sector the file cuts short.
    const std::vector<uint8_t> big = manySheetsStream(400);
    const std::vector<uint8_t> bigFile = streamEndsTheFile(compoundOf(big));
    const std::size_t beforeLast = big.size() / kSector * kSector;
    files.push_back({"stream-sector-cut-after-data", cut(bigFile, bigFile.size() - 100),
                     Answer::Cut, beforeLast});
    files.push_back(
        {"stream-sector-cut-in-data", cut(bigFile, bigFile.size() - 400), Answer::Cut, beforeLast});
    files.push_back(
        {"stream-sector-missing", cut(bigFile, bigFile.size() - kSector), Answer::Cut, beforeLast});
    return files;
}

}  // namespace crafted
