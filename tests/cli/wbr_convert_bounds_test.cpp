// wbr convert under small limits and odd trees: csv folders replaced whole
// and judged by their marker, workers that never answer, more workers than
// descriptors, names that differ only in case, other Quattro Pro files, deep
// and unwritable folders.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "support/cli_fixtures.h"
#include "support/cli_run.h"

namespace {

namespace fs = std::filesystem;
using clitest::runCli;

// Runs wbr convert, and once csv --all, where limits of the system or unusual names get in the
// way, and checks that each trouble is reported briefly and does not stop the other work.
// Workbooks come from sheetsNamed, whose single cell per sheet repeats the sheet's name, and put
// places them in a tree. Tests that need a descriptor limit or a guard against hanging go through
// runLimited; the others call the program directly.
std::vector<uint8_t> sheetsNamed(const std::vector<std::string> &names) {
    std::vector<clitest::FixtureSheet> sheets;
    for (const std::string &name : names) sheets.push_back({name, {{0, 0, "in " + name}}});
    return clitest::labelWorkbook(sheets);
}

// A file in the folder, with the folders above it.
template <typename Content>
std::string put(const clitest::TempDir &dir, const std::string &name, const Content &content) {
    fs::create_directories(fs::path(dir.join(name)).parent_path());
    return dir.file(name, content);
}

// wbr run by the shell with `limits` (ulimit options) set first.
clitest::RunResult runLimited(const std::string &limits, const std::vector<std::string> &args) {
    // wbr is taken from the folder of the sample program, so both must be built into the same
    // place.
    std::string wbr = (fs::path(clitest::makeSamplePath()).parent_path() / "wbr").string();
    // The argument after the script becomes $0, so the program's path and its arguments reach the
    // shell as separate words and need no quoting of their own. The && keeps wbr from running when
    // the limit cannot be set, and timeout ends a hung run after 120 seconds.
    std::vector<std::string> shell = {"-c", limits + " && exec timeout 120 \"$0\" \"$@\"", wbr};
    shell.insert(shell.end(), args.begin(), args.end());
    return clitest::runProgram("/bin/sh", shell);
}

TEST(WbrConvertBounds, ACsvFolderIsReplacedWholeAndJudgedByItsMarker) {
    clitest::TempDir dir;
    std::string book = put(dir, "in/book.wb2", sheetsNamed({"Old", "Kept"}));
    std::string out = dir.join("out");
    ASSERT_EQ(runCli({"convert", "-q", "--to", "csv", dir.join("in"), "-o", out}).exitCode, 0);
    EXPECT_EQ(dir.entries("out/book"),
              (std::vector<std::string>{".wbr-complete", "Kept.csv", "Old.csv"}));

    // The sheet renamed: the old sheet's file goes with the old folder.
    put(dir, "in/book.wb2", sheetsNamed({"New", "Kept"}));
    // This run has no --update, so the workbook is converted whatever the state of the folder.
    // Merely writing the new files into it would leave Old.csv behind.
    ASSERT_EQ(runCli({"convert", "-q", "--to", "csv", dir.join("in"), "-o", out}).exitCode, 0);
    EXPECT_EQ(dir.entries("out/book"),
              (std::vector<std::string>{".wbr-complete", "Kept.csv", "New.csv"}));
    EXPECT_EQ(dir.entries("out"), std::vector<std::string>{"book"}) << "no folder left beside";

    // Up to date while the marker's files are there as written; a deleted
    // or changed file makes the folder stale.
    clitest::RunResult same =
        runCli({"convert", "--update", "--to", "csv", dir.join("in"), "-o", out});
    // The baseline for the three cases below: with nothing touched, the folder counts as up to
    // date. Each case then spoils one thing and must bring a conversion, which also restores the
    // folder for the next case.
    EXPECT_NE(same.err.find("0 converted, 0 failed, 1 up to date"), std::string::npos) << same.err;
    fs::remove(dir.join("out/book/New.csv"));
    clitest::RunResult deleted =
        runCli({"convert", "--update", "--to", "csv", dir.join("in"), "-o", out});
    EXPECT_NE(deleted.err.find("1 converted, 0 failed, 0 up to date"), std::string::npos)
        << deleted.err;
    EXPECT_TRUE(fs::exists(dir.join("out/book/New.csv")));
    // The new text has 17 bytes where the converted one, "in Kept" with its line end, has 9, so
    // the file no longer matches the size that the marker lists.
    put(dir, "out/book/Kept.csv", "changed by hand\r\n");
    clitest::RunResult changed =
        runCli({"convert", "--update", "--to", "csv", dir.join("in"), "-o", out});
    EXPECT_NE(changed.err.find("1 converted"), std::string::npos) << changed.err;
    EXPECT_EQ(clitest::readFile(dir.join("out/book/Kept.csv")), "in Kept\r\n");
    // Both CSV files are still complete here; the missing marker alone must make the folder stale.
    fs::remove(dir.join("out/book/.wbr-complete"));
    clitest::RunResult unmarked =
        runCli({"convert", "--update", "--to", "csv", dir.join("in"), "-o", out});
    EXPECT_NE(unmarked.err.find("1 converted"), std::string::npos) << unmarked.err;
}

TEST(WbrConvertBounds, ManySheetsNeedOneDescriptorAtATime) {
    clitest::TempDir dir;
    std::vector<std::string> names;
    for (int i = 0; i < 200; ++i) names.push_back("S" + std::to_string(i));
    put(dir, "in/many.wb2", sheetsNamed(names));
    // 200 sheets against 32 descriptors: a writer that kept each sheet's file open until the end
    // would run out. A single worker keeps the limit from being met for another reason.
    clitest::RunResult run = runLimited("ulimit -n 32", {"convert", "-q", "-j", "1", "--to", "csv",
                                                         dir.join("in"), "-o", dir.join("out")});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // 200 sheet files and the marker.
    EXPECT_EQ(dir.entries("out/many").size(), 201u);
}

TEST(WbrConvertBounds, AWorkerThatDoesNotAnswerIsStoppedAndReported) {
    clitest::TempDir dir;
    put(dir, "in/stuck.wb2", sheetsNamed({"A"}));
    put(dir, "in/fine.wb2", sheetsNamed({"A"}));
    fs::create_directories(dir.join("out"));
    // A FIFO that nobody reads where stuck.md goes: the worker's open of it
    // never returns.
    ASSERT_EQ(mkfifo(dir.join("out/stuck.md").c_str(), 0600), 0);
    // "true" sets no limit; the shell is used here for its timeout, in case the worker limit of 1
    // second does not work. Two workers let fine.wb2 be converted while the other is stuck.
    clitest::RunResult run = runLimited("true", {"convert", "-j", "2", "--worker-timeout", "1",
                                                 dir.join("in"), "-o", dir.join("out")});
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_NE(run.err.find(dir.join("in/stuck.wb2") +
                           ": no answer from its converting process within 1 s"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("--worker-timeout"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("1 converted, 1 failed"), std::string::npos) << run.err;
    EXPECT_TRUE(fs::exists(dir.join("out/fine.md")));
}

TEST(WbrConvertBounds, MoreWorkersThanDescriptorsRunOnThoseThatStarted) {
    clitest::TempDir dir;
    for (int i = 0; i < 40; ++i) put(dir, "in/b" + std::to_string(i) + ".wb2", sheetsNamed({"A"}));
    // 40 workers cannot all be started with 48 descriptors, yet every workbook must be converted
    // by those that were. The shortage is a note and not a failure, hence exit status 0.
    clitest::RunResult run =
        runLimited("ulimit -n 48", {"convert", "-j", "40", dir.join("in"), "-o", dir.join("out")});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("40 converted, 0 failed"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("wbr: -j 40: "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(" worker processes could be started (cannot start a converting "
                           "process: Too many open files); going on with those"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 2) << "one note, the summary";
    EXPECT_EQ(dir.entries("out").size(), 40u);
}

TEST(WbrConvertBounds, NamesThatDifferOnlyInCaseGetFilesOfTheirOwn) {
    clitest::TempDir dir;
    // Sheets "Ä" and "ä" (Windows-1252), and workbooks Äpfel and äpfel.
    std::string book = put(dir, "in/sheets.wb2", sheetsNamed({"\xC4", "\xE4"}));
    // The names are one byte each in the workbook and two bytes of UTF-8 on disk. The second sheet
    // gets the suffix -2, since on a file system that ignores case its file would replace the
    // first.
    clitest::RunResult all = runCli({"csv", book, "--all", dir.join("all")});
    EXPECT_EQ(all.exitCode, 0) << all.err;
    EXPECT_EQ(dir.entries("all"), (std::vector<std::string>{"\xC3\x84.csv", "\xC3\xA4-2.csv"}));

    put(dir, "apples/\xC3\x84pfel.wb2", sheetsNamed({"A"}));
    put(dir, "apples/\xC3\xA4pfel.wb2", sheetsNamed({"B"}));
    clitest::RunResult run = runCli({"convert", dir.join("apples"), "-o", dir.join("out")});
    // Unlike sheets, workbooks whose outputs differ only in case are not renumbered: one is
    // converted and the other fails with a line about the clash.
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("1 converted, 1 failed"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("is that of"), std::string::npos) << run.err;
    EXPECT_EQ(dir.entries("out").size(), 1u);
}

TEST(WbrConvertBounds, OtherQuattroProFilesAreListedAsSkipped) {
    clitest::TempDir dir;
    put(dir, "in/book.wb2", sheetsNamed({"A"}));
    put(dir, "in/old.WQ1", "dos");
    put(dir, "in/sub/older.wq2", "dos");
    put(dir, "in/new.qpw", "later");
    put(dir, "in/notes.txt", "nothing");
    // The three skipped files have extensions in either case and lie at two levels of the tree.
    // They get a line each but leave the exit status at 0, while notes.txt is passed over without
    // a word.
    clitest::RunResult run = runCli({"convert", dir.join("in"), "-o", dir.join("out")});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find(dir.join("in/old.WQ1") + ": skipped: a DOS-era workbook (.wq1), which "
                                                    "this reader does not read; it reads .wb1, "
                                                    ".wb2 and .wb3"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find(dir.join("in/new.qpw") + ": skipped: a later-format workbook"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("in/sub/older.wq2: skipped"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("notes.txt"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("1 converted, 0 failed, 3 skipped"), std::string::npos) << run.err;
}

TEST(WbrConvertBounds, DeepTreesAreWalkedAndTooLongPathsReportedShort) {
    clitest::TempDir dir;
    // 300 levels of folders, a workbook at the bottom.
    fs::path deep = dir.join("in");
    // Each level adds two characters, so the path grows by about 600 and can still be opened as a
    // whole.
    for (int i = 0; i < 300; ++i) deep /= "d";
    fs::create_directories(deep);
    std::string book = (deep / "low.wb2").string();
    std::ofstream(book, std::ios::binary)
        << clitest::readFile(put(dir, "top.wb2", sheetsNamed({"A"})));
    clitest::RunResult run = runCli({"convert", "-q", dir.join("in"), "-o", dir.join("out")});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // Its output folder past the longest path: one short line.
    std::string far = dir.path();
    // Each name has 240 characters, within the usual limit of 255 for one name. Fifteen of them
    // make 3615 characters, and the 600 of the mirrored tree bring the total above 4200, past
    // Linux's limit of 4096 for a path.
    for (int i = 0; i < 15; ++i) far += "/" + std::string(240, 'o');
    clitest::RunResult tooLong = runCli({"convert", "-q", dir.join("in"), "-o", far});
    EXPECT_EQ(tooLong.exitCode, 1);
    EXPECT_NE(tooLong.err.find("cannot create the folder: File name too long"), std::string::npos)
        << tooLong.err;
    EXPECT_EQ(std::count(tooLong.err.begin(), tooLong.err.end(), '\n'), 1) << tooLong.err;
    // The path alone is several times longer than this, so the message has to shorten it.
    EXPECT_LT(tooLong.err.size(), 600u) << tooLong.err;

    // Folders below the longest path the system opens: one line for the
    // first, with its path cut short.
    int fd = open(dir.join("in").c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    // 30 levels of 201 characters come to 6030, more than one path may hold. That is why each
    // folder is made and opened relative to the descriptor of the one above it.
    const std::string level(200, 'x');
    // Holds the descriptor of in first and then one for each level down. They stay open because
    // the removal below needs each parent's descriptor.
    std::vector<int> opened = {fd};
    for (int i = 0; i < 30; ++i) {
        ASSERT_EQ(mkdirat(opened.back(), level.c_str(), 0755), 0);
        opened.push_back(openat(opened.back(), level.c_str(), O_RDONLY | O_DIRECTORY));
        ASSERT_GE(opened.back(), 0);
    }
    clitest::RunResult longPaths = runCli({"convert", dir.join("in"), "-o", dir.join("out")});
    EXPECT_EQ(longPaths.exitCode, 1);
    EXPECT_NE(longPaths.err.find("File name too long"), std::string::npos) << longPaths.err;
    EXPECT_NE(longPaths.err.find("..."), std::string::npos) << longPaths.err;
    // One line for the folder that cannot be walked and one for the summary, although more levels
    // lie below it.
    EXPECT_EQ(std::count(longPaths.err.begin(), longPaths.err.end(), '\n'), 2) << longPaths.err;
    EXPECT_LT(longPaths.err.size(), 600u) << longPaths.err;
    // Removed from the bottom up, as no path reaches the bottom.
    for (std::size_t i = opened.size() - 1; i > 0; --i) {
        close(opened[i]);
        // A folder can be removed only when it is empty, so each goes after the one inside it. The
        // loop stops before index 0, which is the in folder itself.
        unlinkat(opened[i - 1], level.c_str(), AT_REMOVEDIR);
    }
    close(opened[0]);
}

TEST(WbrConvertBounds, AnOutputFolderThatTakesNoFilesIsOneLine) {
    // /proc/self is a folder in which nobody, root neither, makes files.
    if (!fs::is_directory("/proc/self")) GTEST_SKIP() << "no /proc";
    clitest::TempDir dir;
    for (const char *name : {"a.wb2", "b.wb2", "c.wb2"})
        put(dir, std::string("in/") + name, sheetsNamed({"A"}));
    // All three workbooks would fail for the same reason, so the fault of the folder is reported
    // once, without a line per workbook and without a summary.
    clitest::RunResult run = runCli({"convert", dir.join("in"), "-o", "/proc/self"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_NE(run.err.find("/proc/self"), std::string::npos) << run.err;
}

}  // namespace
