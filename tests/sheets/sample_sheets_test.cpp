// The real workbooks list and open as their sources describe.
#include <gtest/gtest.h>

#include "support/paths.h"
#include "support/structure_workbench.h"

namespace {

using structuretest::Workbench;

// What one sample must give: the offset of its single sheet and the version read from the file.
struct Sample {
    const char *file;
    uint32_t sheetOffset;
    uint16_t fileVersion;
};

const Sample kSamples[] = {
    {"testQuattro.wb1", 3765, 0x1001},
    {"testQuattro.wb2", 3777, 0x1002},
    {"crlfq9.wb2", 1858, 0x1002},
    {"gantt.wb3", 6784, 0x1007},
};

TEST(SampleSheets, ListAndOpenAsDescribed) {
    SKIP_WITHOUT_SAMPLES();
    for (const Sample &sample : kSamples) {
        SCOPED_TRACE(sample.file);
        Workbench bench(testsupport::readSample(sample.file));
        ASSERT_GT(bench.file.size(), 0u);
        // The path is set for all the samples alike, so the loop need not know which of them are
        // compound files.
        bench.host.setOleLibraryPath(testsupport::cfstorePath());

        SheetList list{};
        ASSERT_EQ(bench.enumerate(&list), 1);
        ASSERT_EQ(list.count, 1u);
        EXPECT_STREQ(list.entries[0].name, "A");
        EXPECT_EQ(list.entries[0].offset, sample.sheetOffset);
        EXPECT_EQ(bench.host.liveLibraries(), 0);

        // The offset comes from the list just read, so the test also shows that a listed offset
        // can be passed straight to open().
        SheetContext *sheet = bench.open(list.entries[0].offset);
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->page.fileVersion, sample.fileVersion);
        EXPECT_EQ(bench.close(sheet), 0);
        EXPECT_EQ(bench.host.liveLibraries(), 0);
        EXPECT_FALSE(bench.file.isOpen());
        // The reader and its sheet array live until destroy(), so the pool can be expected to be
        // empty after it and not before.
        bench.destroy();
        EXPECT_EQ(bench.host.pool().liveBlocks(), 0u) << bench.host.pool().report();
    }
}

}  // namespace
