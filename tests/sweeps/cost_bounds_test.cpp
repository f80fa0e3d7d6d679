// How the reader's work grows with hostile inputs that are cheap to write:
// each input is read at two sizes, a quarter apart, and the ratio of the
// work must stay within the case's bound: a cost linear in the size shows a
// ratio near 4, one quadratic near 16. Work that goes through the host is
// counted (stream calls, bytes a moving realloc copies); work inside the
// module, the lookups in its lists, is timed. The figures are printed with
// the ratio of the file sizes. WBR_COST_FULL=1 runs the full sizes (40,000
// hidden rows, all 65,535 rows, 10,000 sheets ...).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "hostkit/record_builder.h"
#include "support/attribute_bytes.h"
#include "support/hostile_subjects.h"

namespace {

using hostkit::attributeWordFor;
using hostkit::Body;
using hostkit::RecordBuilder;

bool fullSizes() {
    const char *full = std::getenv("WBR_COST_FULL");
    return full && *full == '1';
}

std::vector<uint8_t> oneSheet(const std::function<void(RecordBuilder &)> &workbookRecords,
                              const std::function<void(RecordBuilder &)> &sheetRecords) {
    RecordBuilder b;
    b.beginFile();
    workbookRecords(b);
    b.beginSheet(0);
    b.extent(10, 10);
    sheetRecords(b);
    b.endSheet();
    b.endFile();
    return b.bytes();
}

std::vector<uint8_t> attribute(uint8_t format = 0, uint8_t namedStyle = 0, uint8_t font = 1) {
    return testsupport::attributeBytes({.format = format,
                                        .colors = 0x30,
                                        .patternAndText = 0x30,
                                        .font = font,
                                        .namedStyle = namedStyle});
}

// A row-height range over rows 0 to n - 1, then a hidden-rows bitmap over the
// same rows: each hidden row searches the list the range made.
std::vector<uint8_t> hiddenRowsAfterRange(uint32_t rows) {
    return oneSheet([](RecordBuilder &) {},
                    [&](RecordBuilder &b) {
                        b.rowHeights(0, uint16_t(rows - 1), 300);
                        b.hiddenRows(std::vector<uint8_t>(rows / 8, 0xFF));
                        b.integer(0, 0, 1);
                    });
}

// Row-height ranges over all 65,535 rows, `ranges` times.
std::vector<uint8_t> fullRowRanges(uint32_t ranges) {
    return oneSheet([](RecordBuilder &) {},
                    [&](RecordBuilder &b) {
                        for (uint32_t i = 0; i < ranges; ++i) b.rowHeights(0, 0xFFFE, 300);
                    });
}

// n attributes and a cell naming each of them (cells can name ids up to 8191).
std::vector<uint8_t> cellPerAttribute(uint32_t n) {
    return oneSheet(
        [&](RecordBuilder &b) {
            b.font(10, 0, "Arial");
            for (uint32_t i = 0; i < n; ++i) b.attribute(attribute());
        },
        [&](RecordBuilder &b) {
            for (uint32_t i = 0; i < n; ++i)
                b.integer(uint8_t(i % 256), uint16_t(i / 256), 1,
                          attributeWordFor(uint16_t(1 + i % 8191)));
        });
}

// n fonts, n attributes naming them in turn, a cell per attribute.
std::vector<uint8_t> cellPerFontAttribute(uint32_t n) {
    return oneSheet(
        [&](RecordBuilder &b) {
            for (uint32_t i = 0; i < n; ++i) b.font(10, 0, "Face");
            for (uint32_t i = 0; i < n; ++i) b.attribute(attribute(0, 0, uint8_t(i)));
        },
        [&](RecordBuilder &b) {
            for (uint32_t i = 0; i < n; ++i)
                b.integer(uint8_t(i % 256), uint16_t(i / 256), 1,
                          attributeWordFor(uint16_t(1 + i % 8191)));
        });
}

// n named styles that no attribute names, one attribute naming a missing
// style, n cells with that attribute: every cell searches the whole list.
std::vector<uint8_t> missingNamedStyle(uint32_t n) {
    return oneSheet(
        [&](RecordBuilder &b) {
            for (uint32_t i = 0; i < n; ++i) b.namedStyle(uint16_t(1000 + i), 0, "Style");
            b.attribute(attribute(0, 7));
        },
        [&](RecordBuilder &b) {
            for (uint32_t i = 0; i < n; ++i)
                b.integer(uint8_t(i % 256), uint16_t(i / 256), 1, attributeWordFor(1));
        });
}

// n custom formats whose ids no code reaches, one attribute with a custom
// code, n cells with it: every cell searches the whole format list.
std::vector<uint8_t> missingCustomFormat(uint32_t n) {
    return oneSheet(
        [&](RecordBuilder &b) {
            for (uint32_t i = 0; i < n; ++i) b.customFormat(uint16_t(0x100 + i), "N0.00");
            b.attribute(attribute(0x71));
        },
        [&](RecordBuilder &b) {
            for (uint32_t i = 0; i < n; ++i)
                b.number(uint8_t(i % 256), uint16_t(i / 256), 1.5, attributeWordFor(1));
        });
}

// n attributes and n column-attribute records naming the first of them.
std::vector<uint8_t> columnAttributes(uint32_t n) {
    return oneSheet(
        [&](RecordBuilder &b) {
            for (uint32_t i = 0; i < n; ++i) b.attribute(attribute());
        },
        [&](RecordBuilder &b) {
            for (uint32_t i = 0; i < n; ++i) b.columnAttribute(uint16_t(i % 256), 1);
        });
}

// n row-height ranges over all rows, then n hidden-rows records over them.
std::vector<uint8_t> hiddenRowsAfterRanges(uint32_t n) {
    return oneSheet([](RecordBuilder &) {},
                    [&](RecordBuilder &b) {
                        for (uint32_t i = 0; i < n; ++i) b.rowHeights(0, 0xFFFE, 300);
                        for (uint32_t i = 0; i < n; ++i)
                            b.hiddenRows(std::vector<uint8_t>(64, 0x55));
                    });
}

// A range over all rows, then n hidden-rows records over rows 1 to 40,960,
// read with a pool that the range fills, so that the row index is refused.
std::vector<uint8_t> hiddenRowsWithoutRowIndex(uint32_t n) {
    return oneSheet([](RecordBuilder &) {},
                    [&](RecordBuilder &b) {
                        b.rowHeights(0, 0xFFFE, 300);
                        for (uint32_t i = 0; i < n; ++i)
                            b.hiddenRows(std::vector<uint8_t>(5120, 0xFF));
                        b.integer(0, 0, 1);
                    });
}

// n workbook-level attributes and n sheets: every open reads the workbook's
// records again.
std::vector<uint8_t> sheetsAfterAttributes(uint32_t n) {
    RecordBuilder b;
    b.beginFile();
    for (uint32_t i = 0; i < n; ++i) b.attribute(attribute());
    for (uint32_t i = 0; i < n; ++i) {
        b.beginSheet(uint8_t(i));
        b.extent(1, 1);
        b.integer(0, 0, 1, attributeWordFor(1));
        b.endSheet();
    }
    b.endFile();
    return b.bytes();
}

// n sheets of one cell each.
std::vector<uint8_t> manySheets(uint32_t n) {
    RecordBuilder b;
    b.beginFile();
    for (uint32_t i = 0; i < n; ++i) {
        b.beginSheet(uint8_t(i));
        b.extent(1, 1);
        b.integer(0, 0, 1);
        b.endSheet();
    }
    b.endFile();
    return b.bytes();
}

// What a case measures: the time of a read, or the host's count of the work
// that costs, which is exact, so that its ratio needs no room for noise.
enum class Work {
    Time,
    StreamCalls,        // reads and seeks of the input stream
    ReallocMovedBytes,  // bytes a realloc that always moves its block copies
};

struct CostCase {
    const char *name;
    std::vector<uint8_t> (*build)(uint32_t);
    uint32_t size;      // the larger of the two sizes
    uint32_t fullSize;  // with WBR_COST_FULL=1
    bool copyingRealloc = false;
    std::size_t poolByteLimit = 0;
    // 1: the work grows with the size; 2: with its square, by design.
    int growth = 1;
    Work work = Work::Time;
};

// The sizes of a case are 4 apart; a ratio of times up to three times the
// growth's (12 for linear, 48 for quadratic) leaves room for timer noise in
// the short runs and still tells a linear cost from a quadratic one. A count
// has no noise, only the steps of a growing block: twice the growth's ratio.
constexpr double kSizeRatio = 4;
constexpr double kNoiseAllowance = 3;
constexpr double kCountAllowance = 2;
// Pairs of sizes measured before a ratio beyond the bound counts.
constexpr int kPairs = 3;

struct Measure {
    std::size_t fileBytes = 0;
    double seconds = 0;
    uint64_t streamCalls = 0;
    uint64_t movedBytes = 0;
    std::size_t peakPoolBytes = 0;

    double of(Work work) const {
        switch (work) {
            case Work::StreamCalls: return double(streamCalls);
            case Work::ReallocMovedBytes: return double(movedBytes);
            default: return seconds;
        }
    }
};

// The quickest of three runs, so that a stray pause does not make a ratio;
// a count is the same in every run.
Measure measure(const CostCase &c, uint32_t size) {
    std::vector<uint8_t> file = c.build(size);
    hostile::RunOptions options = hostile::sweepOptions();
    options.keepElements = false;
    options.copyingRealloc = c.copyingRealloc;
    options.poolByteLimit = c.poolByteLimit;
    hostile::RunResult run;
    Measure m;
    for (int attempt = 0; attempt < (c.work == Work::Time ? 3 : 1); ++attempt) {
        auto start = std::chrono::steady_clock::now();
        run = hostile::runWorkbook(file, options);
        double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (attempt == 0 || seconds < m.seconds) m.seconds = seconds;
    }
    m.fileBytes = file.size();
    m.streamCalls = run.readAttempts + run.seekAttempts;
    m.movedBytes = run.reallocMovedBytes;
    m.peakPoolBytes = run.peakPoolBytes;
    EXPECT_EQ(run.problem(), "") << c.name << " at " << size;
    EXPECT_EQ(run.enumerated, 1) << c.name << " at " << size;
    for (const hostile::SheetRun &sheet : run.sheets) EXPECT_TRUE(sheet.opened) << c.name;
    return m;
}

// Sizes are the larger of the two; the smaller is a quarter of it, so a
// linear cost shows a time ratio near 4 and a quadratic one near 16.
const CostCase kCases[] = {
    {"hidden rows after a row range", &hiddenRowsAfterRange, 8000, 40000},
    {"row ranges over all 65535 rows", &fullRowRanges, 4, 32},
    {"hidden-rows records after ranges", &hiddenRowsAfterRanges, 4, 64},
    {"a cell per attribute", &cellPerAttribute, 2000, 32000},
    {"fonts, attributes, a cell each", &cellPerFontAttribute, 2000, 32000},
    {"cells of a missing named style", &missingNamedStyle, 2000, 32000},
    {"cells of a missing custom format", &missingCustomFormat, 2000, 32000},
    {"column attributes over attributes", &columnAttributes, 1000, 16000},
    // Every open reads the workbook-level records again: sheets times attributes.
    {"sheets after workbook attributes", &sheetsAfterAttributes, 400, 8000, false, 0, 2,
     Work::StreamCalls},
    {"one-cell sheets", &manySheets, 2000, 10000, false, 0, 1, Work::StreamCalls},
    // The sheet list grows by realloc: copied whole each time, it would cost
    // the square of the sheets.
    {"one-cell sheets, pool moving blocks", &manySheets, 2000, 10000, true, 0, 1,
     Work::ReallocMovedBytes},
    {"hidden rows, no room for the row index", &hiddenRowsWithoutRowIndex, 8, 64, false, 1u << 20},
};

TEST(CostBounds, HostileInputsAtTwoSizes) {
    std::printf("%-36s %8s %10s %12s %9s %12s %12s\n", "input", "size", "bytes", "work", "work x",
                "for file x", "pool peak");
    for (const CostCase &c : kCases) {
        const uint32_t size = fullSizes() ? c.fullSize : c.size;
        const double growthRatio = c.growth == 2 ? kSizeRatio * kSizeRatio : kSizeRatio;
        const bool timed = c.work == Work::Time;
        const double bound = (timed ? kNoiseAllowance : kCountAllowance) * growthRatio;
        // A machine busy with other work can slow one pair of runs; a cost
        // beyond the bound shows in every pair. A count needs one pair.
        double ratio = 0;
        for (int pair = 0; pair < (timed ? kPairs : 1) && (pair == 0 || ratio > bound); ++pair) {
            Measure small = measure(c, size / 4);
            Measure large = measure(c, size);
            ratio = small.of(c.work) > 0 ? large.of(c.work) / small.of(c.work) : 0.0;
            std::printf("%-36s %8u %10zu %12.6g %9.2f %12.2f %12zu\n", c.name, size,
                        large.fileBytes, large.of(c.work), ratio,
                        double(large.fileBytes) / double(small.fileBytes), large.peakPoolBytes);
            if (!timed) {
                EXPECT_GT(small.of(c.work), 0) << c.name << ": nothing counted";
            }
        }
        EXPECT_LE(ratio, bound) << c.name;
    }
}

}  // namespace
