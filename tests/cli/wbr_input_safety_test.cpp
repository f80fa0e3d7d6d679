// wbr never writes over the workbook it reads (not by its name, a link, a
// hard link, a file that csv --all would write, or a redirection) and never
// leaves a partial output, even when it is killed.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "support/cli_fixtures.h"
#include "support/cli_run.h"
#include "support/paths.h"

namespace {

namespace fs = std::filesystem;
using clitest::runCli;

// Three commands are each tried with four spellings of the same file. A run must exit with 1,
// print one error line naming the target as it was given, and leave the bytes on disk unchanged.
TEST(WbrInputSafety, NoOutputReplacesTheInput) {
    clitest::TempDir dir;
    std::vector<uint8_t> bytes = clitest::labelWorkbook({{"", {{0, 0, "x"}}}});
    std::string book = dir.file("book.wb2", bytes);
    const std::string original = clitest::readFile(book);
    // The link text is relative, so it resolves from the folder that holds the link, not from the
    // test's working folder.
    fs::create_symlink("book.wb2", dir.join("link.wb2"));
    fs::create_hard_link(book, dir.join("hard.wb2"));
    for (const char *command : {"csv", "json", "html"}) {
        // Comparing path strings would catch only the first target. The hard link has a name of
        // its own and nothing to follow, so spotting it takes a comparison of the files
        // themselves.
        for (const std::string &target :
             {book, dir.join("link.wb2"), dir.join("hard.wb2"), dir.path() + "/./book.wb2"}) {
            clitest::RunResult run = runCli({command, book, "-o", target});
            EXPECT_EQ(run.exitCode, 1) << command << " -o " << target;
            EXPECT_TRUE(clitest::isOneLineNaming(run.err, target)) << run.err;
            EXPECT_NE(run.err.find("is a workbook being read"), std::string::npos) << run.err;
            EXPECT_EQ(clitest::readFile(book), original) << command << " -o " << target;
        }
        // The same through the link as the input.
        clitest::RunResult viaLink = runCli({command, dir.join("link.wb2"), "-o", book});
        EXPECT_EQ(viaLink.exitCode, 1) << command;
    }
    // symlink_status does not follow the link. An output renamed over the link would turn it into
    // a regular file and still leave the book's bytes intact, which the content checks above would
    // not notice.
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir.join("link.wb2"))));
    // The whole listing is compared, so a temporary file left behind by a refused run fails here.
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"book.wb2", "hard.wb2", "link.wb2"}));
}

TEST(WbrInputSafety, CsvAllPassesOverTheInputAndWritesTheRest) {
    clitest::TempDir dir;
    // Sheets "A" and "book": the second one's file would be the workbook.
    std::string book = dir.file(
        "book.csv", clitest::labelWorkbook({{"A", {{0, 0, "a"}}}, {"book", {{0, 0, "b"}}}}));
    const std::string original = clitest::readFile(book);
    // Sheet "A" goes to A.csv, but "book" would go to book.csv, the input. That one refusal sets
    // the exit code to 1 without stopping the other sheet.
    clitest::RunResult run = runCli({"csv", book, "--all", dir.path()});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(clitest::isOneLineNaming(run.err, book)) << run.err;
    EXPECT_EQ(clitest::readFile(book), original);
    EXPECT_EQ(clitest::readFile(dir.join("A.csv")), "a\r\n");
    // Standard output lists the paths really written, so the refused book.csv must not appear.
    EXPECT_EQ(run.out, dir.join("A.csv") + "\n");
}

TEST(WbrInputSafety, AppendingToTheInputThroughStandardOutputIsRefused) {
    clitest::TempDir dir;
    std::string book = dir.file("book.wb2", clitest::labelWorkbook({{"", {{0, 0, "x"}}}}));
    const std::string original = clitest::readFile(book);
    // With sh -c, the first argument after the script becomes $0 and the next $1. The redirection
    // has to be >> because > would empty the book before wbr even started. Through exec the exit
    // code is wbr's own.
    clitest::RunResult run = clitest::runProgram(
        "/bin/sh", {"-c", "exec \"$0\" json \"$1\" >> \"$1\"", testsupport::cliPath(), book});
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_NE(run.err.find("standard output is a workbook being read"), std::string::npos)
        << run.err;
    EXPECT_EQ(clitest::readFile(book), original);
}

// Standard input that is a file is protected as a named input is: no
// output replaces it or appends to it, whichever command writes.
TEST(WbrInputSafety, StandardInputIsNotWrittenOver) {
    clitest::TempDir dir;
    // Sheet "book": csv --all into the input's folder would write book.csv.
    std::string book =
        dir.file("book.csv", clitest::labelWorkbook({{"A", {{0, 0, "a"}}}, {"book", {}}}));
    const std::string original = clitest::readFile(book);
    const struct {
        const char *line;  // run by sh with $0 wbr, $1 the workbook, $2 its folder
        const char *says;
    } cases[] = {
        {"exec \"$0\" json - -o \"$1\" < \"$1\"", "is a workbook being read"},
        {"exec \"$0\" csv - -o \"$1\" < \"$1\"", "is a workbook being read"},
        {"exec \"$0\" html - -o \"$1\" < \"$1\"", "is a workbook being read"},
        {"exec \"$0\" md - -o \"$1\" < \"$1\"", "is a workbook being read"},
        {"exec \"$0\" convert --to json - -o \"$1\" < \"$1\"", "is a workbook being read"},
        {"exec \"$0\" csv - --all \"$2\" < \"$1\"", "is a workbook being read"},
        {"exec \"$0\" json - < \"$1\" >> \"$1\"", "standard output is a workbook being read"},
        {"exec \"$0\" md - < \"$1\" >> \"$1\"", "standard output is a workbook being read"},
    };
    // The cases share one workbook, so each run also depends on the earlier ones having left it
    // whole.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        clitest::RunResult run = clitest::runProgram(
            "/bin/sh", {"-c", c.line, testsupport::cliPath(), book, dir.path()});
        EXPECT_EQ(run.exitCode, 1) << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        EXPECT_EQ(clitest::readFile(book), original);
    }
    // A pipe is no file to protect: the same commands write.
    clitest::RunResult piped = clitest::runCliWithInput({"json", "-"}, original);
    EXPECT_EQ(piped.exitCode, 0) << piped.err;
}

TEST(WbrInputSafety, AListingThatCannotBeWrittenIsAFailure) {
    // On Linux each write to /dev/full fails as if the disk were full, so no disk has to be filled
    // for this test.
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    clitest::TempDir dir;
    std::string book = dir.file("book.wb2", clitest::labelWorkbook({{"A", {{0, 0, "x"}}}}));
    // Only the first command uses $2. Its CSV files go to a folder that can be written, so the
    // failure has to come from the listing of their paths alone.
    for (const std::string command :
         {"csv \"$1\" --all \"$2\"", "sheets \"$1\"", "json \"$1\"", "csv \"$1\""}) {
        clitest::RunResult run =
            clitest::runProgram("/bin/sh", {"-c", "exec \"$0\" " + command + " > /dev/full",
                                            testsupport::cliPath(), book, dir.join("out")});
        EXPECT_EQ(run.exitCode, 1) << command;
        EXPECT_NE(run.err.find("standard output"), std::string::npos) << run.err;
    }
}

// True once the process has a file open in folder other than `except`.
bool writesInto(pid_t pid, const std::string &folder, const std::string &except) {
    // With an error code the iterator becomes an empty range when the process folder cannot be
    // opened, for instance after the process has gone, instead of throwing.
    std::error_code error;
    for (const auto &entry :
         fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
        // A descriptor can be closed between the listing and this read, so a failed read just
        // skips the entry.
        std::error_code unreadable;
        std::string target = fs::read_symlink(entry.path(), unreadable).string();
        // The added slash keeps /tmp/ab from matching the folder /tmp/a. Any name in the folder
        // counts, so an output under a temporary name is seen too.
        if (!unreadable && target.rfind(folder + "/", 0) == 0 && target != except) return true;
    }
    return false;
}

TEST(WbrInputSafety, KilledMidWriteLeavesNoFile) {
    clitest::TempDir dir;
    clitest::FixtureSheet sheet{"Big", {}};
    // The 65536 rows of 4 labels make 262144 cells, which keeps wbr writing long enough to be
    // caught. The counter is wider than 16 bits because a uint16_t would wrap from 65535 to 0 and
    // never end the loop.
    for (uint32_t row = 0; row < 65536; ++row)
        for (uint8_t column = 0; column < 4; ++column)
            sheet.labels.push_back({column, static_cast<uint16_t>(row), "label text"});
    std::string book = dir.file("big.wb2", clitest::labelWorkbook({sheet}));
    std::string target = dir.join("big.jsonl");
    const std::string program = testsupport::cliPath();
    std::vector<std::string> args = {program, "json", book, "-o", target};
    std::vector<char *> argv;
    // These pointers lead into the strings of args, so args must stay alive and unchanged until
    // the spawn. The list has to end with a null pointer.
    for (std::string &arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ), 0);
    bool seen = false;
    // Polling stops at the first sighting, or after 20000 sleeps of 200 microseconds, which is at
    // least 4 seconds.
    for (int i = 0; i < 20000 && !seen; ++i) {
        seen = writesInto(pid, dir.path(), book);
        if (!seen) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    // SIGKILL cannot be caught, so no cleanup code in wbr can account for an empty folder
    // afterwards.
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    // The assertions wait until the child is killed and reaped, so a failing test leaves no
    // process behind.
    ASSERT_TRUE(seen) << "the output was never seen open";
    ASSERT_TRUE(WIFSIGNALED(status)) << "wbr finished before it could be killed";
    // Neither the target nor a partly written file under another name may remain beside the input.
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"big.wb2"});
}

}  // namespace
