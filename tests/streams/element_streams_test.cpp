// The element streams of the real samples and of the built fixture workbooks,
// pinned by digest: a change to the reader that alters any byte of any
// element shows here. Fields a reader leaves alone hold what earlier elements
// wrote, at places that depend on the pointer width, so each width has its
// digests. A change meant to alter them updates the table with the
// digests this test prints (tests/tools/element_dump.cpp dumps them in full).
#include <gtest/gtest.h>

#include <string>

#include "support/element_dump.h"
#include "support/hostile_fixtures.h"
#include "support/paths.h"

namespace {

struct Pinned {
    const char *name;
    const char *digest64;  // 64-bit builds
    const char *digest32;  // 32-bit builds
};

const char *digestOfBuild(const Pinned &pinned) {
    return sizeof(void *) == 8 ? pinned.digest64 : pinned.digest32;
}

std::string digestOfStreams(const std::vector<uint8_t> &workbook) {
    return testsupport::digestOf(testsupport::dumpElementStreams(workbook, true));
}

const Pinned kSamples[] = {
    {"crlfq9.wb2", "c2e3d9adf3bbc77d", "24faf397b69d8c10"},
    {"gantt.wb3", "00402ad7026ba948", "1be3d70a726e0b9c"},
    {"testQuattro.wb1", "d2c5bcc9bd3a6802", "cec01c9203d66399"},
    {"testQuattro.wb2", "dd9609fdb7660a83", "41d9597df24def06"},
};

const Pinned kBuilt[] = {
    {"styled", "ea3d5af64190b0a4", "038263669e8c5c3c"},
    {"bare", "075f5f40537e445f", "c0c307b93dac1faf"},
    {"sheets", "86367a70833f754d", "98f90ece8f8f8f8d"},
    {"styled-compound", "ea3d5af64190b0a4", "038263669e8c5c3c"},
    {"bare-novell", "075f5f40537e445f", "c0c307b93dac1faf"},
};

TEST(ElementStreams, SamplesAsPinned) {
    SKIP_WITHOUT_SAMPLES();
    for (const Pinned &pinned : kSamples) {
        const std::vector<uint8_t> bytes = testsupport::readSample(pinned.name);
        if (bytes.empty()) continue;
        EXPECT_EQ(digestOfStreams(bytes), digestOfBuild(pinned)) << pinned.name;
    }
}

TEST(ElementStreams, BuiltWorkbooksAsPinned) {
    const std::vector<hostile::Workbook> built = hostile::builtWorkbooks();
    ASSERT_EQ(built.size(), std::size(kBuilt));
    for (std::size_t i = 0; i < built.size(); ++i) {
        ASSERT_EQ(built[i].name, kBuilt[i].name);
        EXPECT_EQ(digestOfStreams(built[i].file), digestOfBuild(kBuilt[i])) << built[i].name;
    }
}

}  // namespace
