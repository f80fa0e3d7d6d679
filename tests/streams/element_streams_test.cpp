// The element streams of the real samples and of the built fixture workbooks,
// pinned by digest: a change to the reader that alters any field of any
// element shows here. A change meant to alter them updates the table with the
// digests this test prints (tests/tools/element_dump.cpp dumps them in full).
#include <gtest/gtest.h>

#include <string>

#include "support/element_dump.h"
#include "support/hostile_fixtures.h"
#include "support/paths.h"

namespace {

struct Pinned {
    const char *name;
    const char *digest;
};

const Pinned kSamples[] = {
    {"crlfq9.wb2", "b1961f12a4b916cb"},
    {"gantt.wb3", "0dedd3cfb8a3fb87"},
    {"testQuattro.wb1", "c8c2744309b95599"},
    {"testQuattro.wb2", "bf4a23d8f53dd7b8"},
};

const Pinned kBuilt[] = {
    {"styled", "40fc46bc915d214d"},      {"bare", "eb2783ad56688320"},
    {"sheets", "a328a6ba9d1cd961"},      {"styled-compound", "40fc46bc915d214d"},
    {"bare-novell", "eb2783ad56688320"},
};

TEST(ElementStreams, SamplesAsPinned) {
    SKIP_WITHOUT_SAMPLES();
    for (const Pinned &pinned : kSamples) {
        const std::vector<uint8_t> bytes = testsupport::readSample(pinned.name);
        if (bytes.empty()) continue;
        EXPECT_EQ(testsupport::digestOf(testsupport::dumpElementStreams(bytes)), pinned.digest)
            << pinned.name;
    }
}

TEST(ElementStreams, BuiltWorkbooksAsPinned) {
    const std::vector<hostile::Workbook> built = hostile::builtWorkbooks();
    ASSERT_EQ(built.size(), std::size(kBuilt));
    for (std::size_t i = 0; i < built.size(); ++i) {
        ASSERT_EQ(built[i].name, kBuilt[i].name);
        EXPECT_EQ(testsupport::digestOf(testsupport::dumpElementStreams(built[i].file)),
                  kBuilt[i].digest)
            << built[i].name;
    }
}

}  // namespace
