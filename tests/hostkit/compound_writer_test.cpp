/*
 * Checks which stream lists the compound file writer accepts, where a refusal is an empty result
 * and a success a non-empty one.
 */
#include "hostkit/compound_writer.h"

#include <gtest/gtest.h>

namespace {

using hostkit::writeCompoundFile;

TEST(CompoundWriter, WritesACompoundFile) {
    std::vector<uint8_t> bytes = writeCompoundFile({{"PerfectOffice_MAIN", {1, 2, 3}}});
    // Has to stop the test on failure, because the next check copies the first four bytes.
    ASSERT_GE(bytes.size(), 1024u);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 4),
              (std::vector<uint8_t>{0xD0, 0xCF, 0x11, 0xE0}));
    EXPECT_FALSE(writeCompoundFile({}).empty()) << "an empty root storage is a compound file";
}

TEST(CompoundWriter, RefusesNamesItCannotStore) {
    struct Case {
        const char *what;
        std::vector<hostkit::NamedStream> streams;
    } cases[] = {
        {"empty name", {{"", {1}}}},
        {"32 characters", {{std::string(32, 'x'), {1}}}},
        {"not UTF-8", {{"\xFF\xFE", {1}}}},
        {"twice", {{"NOVELL_MAIN", {1}}, {"NOVELL_MAIN", {2}}}},
    };
    for (const Case &c : cases) EXPECT_TRUE(writeCompoundFile(c.streams).empty()) << c.what;
    // The longest name that fits: 31 characters pass while 32 are refused above, as a directory
    // entry keeps room for a terminator.
    EXPECT_FALSE(writeCompoundFile({{std::string(31, 'x'), {1}}}).empty());
}

}  // namespace
