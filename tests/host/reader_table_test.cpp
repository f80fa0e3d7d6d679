/*
 * Checks the function table that wbrGetSheetReaderInterface fills, and how its entries behave
 * without a reader, without memory and without stream access. Each test fetches its own copy of
 * the table and makes its calls through it. Tests that create a reader lend it a stream and host
 * services that are local to the test, so they destroy it before those go out of scope.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "hostkit/host_environment.h"
#include "hostkit/memory_stream.h"
#include "wbr_reader.h"

namespace {

SheetReaderInterface table() {
    SheetReaderInterface t;
    // Fills the table with non-zero bytes first, so a slot that reads as null was written as null
    // and not merely left alone.
    std::memset(&t, 0xAB, sizeof t);
    wbrGetSheetReaderInterface(&t);
    return t;
}

TEST(ReaderTable, FillsNineSlotsWithNullInThreeAndFive) {
    SheetReaderInterface t = table();
    EXPECT_NE(t.createReader, nullptr);
    EXPECT_NE(t.destroyReader, nullptr);
    EXPECT_NE(t.getTextCode, nullptr);
    EXPECT_EQ(t.reserved3, nullptr);
    EXPECT_NE(t.enumerateSheets, nullptr);
    EXPECT_EQ(t.reserved5, nullptr);
    EXPECT_NE(t.openSheet, nullptr);
    EXPECT_NE(t.readSheetElement, nullptr);
    EXPECT_NE(t.closeSheet, nullptr);
}

TEST(ReaderTable, TextCodeIsSevenAndZeroEvenWithoutReader) {
    SheetReaderInterface t = table();
    // Starts at a value other than the expected 0, which shows that the call writes it.
    uint32_t out = 99;
    EXPECT_EQ(t.getTextCode(nullptr, &out), 7);
    EXPECT_EQ(out, 0u);
}

TEST(ReaderTable, CreateAndDestroyLeaveNothingLive) {
    SheetReaderInterface t = table();
    hostkit::HostEnvironment host;
    hostkit::MemoryStream file;
    ReaderContext *reader = t.createReader(1, 0, file.stream(), host.services(), 2, 3);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(file.calls(), 0) << "createReader must not touch the stream";
    // The reader takes one block from the host's pool, and destroyReader must give it back.
    EXPECT_EQ(host.pool().liveBlocks(), 1u);
    t.destroyReader(reader);
    EXPECT_EQ(host.pool().liveBlocks(), 0u);
    // Destroying a null reader is allowed and does nothing visible.
    t.destroyReader(nullptr);
}

TEST(ReaderTable, CreateFailsCleanlyWhenAllocationFails) {
    SheetReaderInterface t = table();
    hostkit::HostEnvironment host;
    hostkit::MemoryStream file;
    // Makes the allocation fail, so createReader must return null and leave no block behind.
    host.pool().failAllocation(1);
    EXPECT_EQ(t.createReader(0, 0, file.stream(), host.services(), 0, 0), nullptr);
    EXPECT_EQ(host.pool().liveBlocks(), 0u);
}

TEST(ReaderTable, EnumerateWithFlagTouchesNoStream) {
    SheetReaderInterface t = table();
    hostkit::HostEnvironment host;
    hostkit::MemoryStream file;
    ReaderContext *reader = t.createReader(0, 0, file.stream(), host.services(), 0, 0);
    SheetList list{};
    // With the flag set the call reports success without reading the file; the null reader below
    // gives 0.
    EXPECT_EQ(t.enumerateSheets(reader, &list, 1), 1);
    EXPECT_EQ(file.calls(), 0);
    EXPECT_EQ(t.enumerateSheets(nullptr, &list, 0), 0);
    t.destroyReader(reader);
}

}  // namespace
