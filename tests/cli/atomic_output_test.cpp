/*
 * Checks that an AtomicFile changes its target only through commit(): writes before it leave the
 * old content readable, and an object destroyed without it leaves the folder as it was. The calls
 * go open, write, commit, each returning false and filling an error string on failure. A fresh
 * TempDir per test lets entries() reveal a leftover temporary file.
 */
#include "cli/atomic_output.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "support/cli_run.h"

namespace wbrcli {
namespace {

namespace fs = std::filesystem;

TEST(AtomicOutput, CommitReplacesTheTargetAndKeepsItsPermissions) {
    clitest::TempDir dir;
    std::string target = dir.file("out.csv", "old");
    // chmod ignores the umask, so the permission check after the commit has a fixed mode to
    // compare with: 0640 is owner read and write plus group read.
    ASSERT_EQ(chmod(target.c_str(), 0640), 0);
    AtomicFile file;
    std::string error;
    ASSERT_TRUE(file.open(target, error)) << error;
    ASSERT_TRUE(file.write("new ", error));
    ASSERT_TRUE(file.write(std::string(100000, 'x'), error));  // past one buffer
    EXPECT_EQ(clitest::readFile(target), "old");               // untouched until commit
    ASSERT_TRUE(file.commit(error)) << error;
    EXPECT_EQ(clitest::readFile(target), "new " + std::string(100000, 'x'));
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"out.csv"});
}

TEST(AtomicOutput, AnUncommittedFileLeavesTheTargetAndNoTemporaryFile) {
    clitest::TempDir dir;
    std::string target = dir.file("out.csv", "keep me");
    {
        // The inner block ends the object's life before the checks, so they see the folder after
        // its destructor has run.
        AtomicFile file;
        std::string error;
        ASSERT_TRUE(file.open(target, error));
        ASSERT_TRUE(file.write(std::string(200000, 'x'), error));
    }
    EXPECT_EQ(clitest::readFile(target), "keep me");
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"out.csv"});
}

TEST(AtomicOutput, RefusesAFolderOrAMissingFolderAsTarget) {
    clitest::TempDir dir;
    std::string error;
    AtomicFile file;
    EXPECT_FALSE(file.open(dir.path(), error));
    EXPECT_NE(error.find("is a directory"), std::string::npos) << error;
    // The same object is opened again after a failed open, so a failure must leave it usable.
    EXPECT_FALSE(file.open(dir.path() + "/missing/out.csv", error));
    EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
    EXPECT_TRUE(dir.entries().empty());
}

}  // namespace
}  // namespace wbrcli
