// The error table: every code has one entry, one name and one C status, and
// the C API's statuses are the table's.
#include "hostkit/error_codes.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "wbreader/workbook.h"

namespace {

using hostkit::WorkbookError;

TEST(ErrorTable, EveryCodeHasOneEntryNameAndStatus) {
    std::size_t count = 0;
    const hostkit::ErrorEntry *table = hostkit::errorTable(&count);
    ASSERT_GT(count, 0u);
    EXPECT_EQ(table[0].code, WorkbookError::None);
    std::set<int> codes, statuses;
    std::set<std::string> names, classes;
    for (std::size_t i = 0; i < count; ++i) {
        const hostkit::ErrorEntry &entry = table[i];
        SCOPED_TRACE(entry.name);
        // insert() reports false in its second member when the value is already there, so a
        // duplicate fails at the entry that repeats it.
        EXPECT_TRUE(codes.insert(static_cast<int>(entry.code)).second) << "one entry a code";
        EXPECT_TRUE(names.insert(entry.name).second) << "one name a code";
        EXPECT_TRUE(statuses.insert(entry.status).second) << "one status a code";
        // Codes may go without a Python class, and several can then share the empty text. Only the
        // names that are present must differ.
        if (*entry.pythonClass) {
            EXPECT_TRUE(classes.insert(entry.pythonClass).second);
        }
        // Compares addresses: both lookups must hand out the table's own entry, not an equal copy.
        EXPECT_EQ(&hostkit::errorEntry(entry.code), &entry);
        EXPECT_EQ(hostkit::errorEntryOfStatus(entry.status), &entry);
        EXPECT_STREQ(hostkit::workbookErrorName(entry.code), entry.name);
        if (entry.code != WorkbookError::None) {
            EXPECT_NE(std::string(entry.message), "");
        }
        // WBR_DONE is a status outside the error table, so looking it up below gives null and not
        // an entry.
        EXPECT_NE(entry.status, WBR_DONE);
    }
    // Every code from the first to the last has its entry.
    EXPECT_EQ(codes.size(), static_cast<std::size_t>(WorkbookError::Busy) + 1);
    // The statuses that existed keep their values.
    EXPECT_EQ(hostkit::errorEntry(WorkbookError::NotAWorkbook).status, 4);
    EXPECT_EQ(hostkit::errorEntry(WorkbookError::NoReader).status, 10);
    EXPECT_EQ(hostkit::errorEntry(WorkbookError::LaterFormat).status, 12);
    EXPECT_EQ(hostkit::errorEntryOfStatus(WBR_DONE), nullptr);
}

TEST(ErrorTable, TheMemoryLimitIsToldFromItsMessage) {
    // 64 << 20 is 67108864 bytes, a whole number of MiB, and is told in that unit. 1536 is not, so
    // it is told in bytes.
    std::string message = hostkit::memoryLimitMessage(std::size_t{64} << 20);
    EXPECT_EQ(message, "the memory limit of 64 MiB was reached");
    EXPECT_EQ(hostkit::memoryLimitMessage(1536), "the memory limit of 1536 bytes was reached");
    EXPECT_TRUE(hostkit::isMemoryLimitMessage(message));
    // The limit message must still be recognised after a caller has put the sheet's name in front
    // of it.
    EXPECT_TRUE(hostkit::isMemoryLimitMessage("sheet \"A\": " + message));
    EXPECT_FALSE(hostkit::isMemoryLimitMessage("out of memory"));
}

}  // namespace
