/*
 * Obtains the reader's function table in two ways, from a shared library on disk and from a
 * function linked into the test. Both give null on failure; load can also explain it in a one-line
 * message.
 */
#include "hostkit/reader_module.h"

#include <gtest/gtest.h>

#include <cstring>

#include "support/paths.h"

namespace {

using hostkit::ReaderModule;

// Starts from the complete table and clears one entry, so that linked() can refuse it only for
// that gap.
void incompleteTable(SheetReaderInterface *table) {
    wbrGetSheetReaderInterface(table);
    table->readSheetElement = nullptr;
}

TEST(ReaderModule, LoadsTheBuiltModuleAndItsTable) {
    std::string error;
    auto module = ReaderModule::load(testsupport::modulePath(), &error);
    ASSERT_NE(module, nullptr) << error;
    EXPECT_TRUE(module->isLoaded());
    const SheetReaderInterface &t = module->table();
    EXPECT_NE(t.createReader, nullptr);
    EXPECT_NE(t.closeSheet, nullptr);
    // The reserved entries are null in a module that loads, so the demand for filled entries does
    // not extend to them.
    EXPECT_EQ(t.reserved3, nullptr);
    EXPECT_EQ(t.reserved5, nullptr);
}

TEST(ReaderModule, LoadFailuresSayWhy) {
    // One case for each stage: no file, a file that is no library, and a library without the
    // expected function.
    struct Case {
        std::string path;
        const char *mentions;
    } cases[] = {
        {testsupport::sourceDir() + "/no-such-module.so", "no-such-module.so"},
        {testsupport::sourceDir() + "/CMakeLists.txt", "cannot load"},
        {testsupport::cfstorePath(), "wbrGetSheetReaderInterface"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        std::string error;
        EXPECT_EQ(ReaderModule::load(c.path, &error), nullptr);
        EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << "one line";
        EXPECT_EQ(ReaderModule::load(c.path, nullptr), nullptr);
    }
}

TEST(ReaderModule, LinkedModuleNeedsAFunctionThatFillsEveryEntry) {
    auto module = ReaderModule::linked(&wbrGetSheetReaderInterface);
    ASSERT_NE(module, nullptr);
    EXPECT_FALSE(module->isLoaded());
    EXPECT_NE(module->table().openSheet, nullptr);
    EXPECT_EQ(ReaderModule::linked(nullptr), nullptr);
    EXPECT_EQ(ReaderModule::linked(&incompleteTable), nullptr);
}

}  // namespace
