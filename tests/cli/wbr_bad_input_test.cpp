// wbr on files that are not whole workbooks: one line on stderr naming the
// file, exit status 1, and no output file made or replaced.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>

#include "hostkit/compound_writer.h"
#include "hostkit/record_builder.h"
#include "support/cli_fixtures.h"
#include "support/cli_run.h"
#include "support/paths.h"

namespace {

using clitest::runCli;

// Feeds wbr damaged, foreign or unusual inputs and checks the exit status, the text on stderr and
// what is left on disk. Each test builds its fixtures in a temporary folder of its own and passes
// them to the program by path. Together the tests draw the line between a refusal (exit 1), a
// workbook that is read with a warning (exit 0) and that same workbook refused under --strict.
TEST(WbrBadInput, EveryCommandRefusesFilesThatAreNotWholeWorkbooks) {
    clitest::TempDir dir;
    std::vector<uint8_t> book = clitest::labelWorkbook({{"A", {{0, 0, "x"}, {1, 1, "y"}}}});
    std::filesystem::create_directory(dir.join("subfolder"));
    // Dropping two bytes leaves half of the four-byte end-of-file record, which counts as
    // truncated even without --strict. Dropping all four is the milder case that the next test
    // covers. Keeping only the first 40 bytes stops inside the records instead.
    const struct {
        std::string path;
        const char *why;
    } inputs[] = {
        {dir.join("missing.wb2"), "No such file or directory"},
        {dir.join("subfolder"), "directory"},
        {dir.file("empty.wb2", ""), "empty"},
        {dir.file("text.wb2", "Quattro? No, just text.\n"), "not a Quattro Pro workbook"},
        {dir.file("cut-header.wb2", std::vector<uint8_t>(book.begin(), book.end() - 2)),
         "truncated"},
        {dir.file("cut-body.wb2", std::vector<uint8_t>(book.begin(), book.begin() + 40)),
         "truncated"},
        {dir.file("other.wb3", hostkit::writeCompoundFile({{"Something_else", book}})),
         "without a workbook stream"},
        {dir.file("old.wb2", hostkit::RecordBuilder().beginFile(0x5120).endFile().bytes()),
         "a DOS-era Quattro Pro workbook (.wq1, version word 0x5120), which this reader does not "
         "read: it reads the Windows workbooks (.wb1, .wb2, .wb3)"},
        {dir.file("lotus.wb1", hostkit::RecordBuilder().beginFile(0x0406).endFile().bytes()),
         "a Lotus 1-2-3 worksheet (.wk1, version word 0x0406)"},
        {dir.file("cut.wb3",
                  [&] {
                      // The compound file is completed first and then halved, so its header is
                      // intact while the later sectors are gone.
                      std::vector<uint8_t> whole =
                          hostkit::writeCompoundFile({{"PerfectOffice_MAIN", book}});
                      whole.resize(whole.size() / 2);
                      return whole;
                  }()),
         ""},
    };
    // One output file serves all inputs and commands. It must still read "keep" after each run, so
    // a command that opened its output before checking its input would fail here.
    std::string existing = dir.file("existing.out", "keep");
    for (const auto &input : inputs) {
        for (const char *command : {"sheets", "csv", "json", "html"}) {
            std::vector<std::string> args = {command, input.path};
            // sheets runs without -o, so for it the empty stdout is the check that counts.
            if (std::string(command) != "sheets") args.insert(args.end(), {"-o", existing});
            clitest::RunResult run = runCli(args);
            EXPECT_EQ(run.exitCode, 1) << command << " " << input.path;
            EXPECT_TRUE(clitest::isOneLineNaming(run.err, input.path)) << command << " " << run.err;
            EXPECT_NE(run.err.find(input.why), std::string::npos) << command << " " << run.err;
            EXPECT_TRUE(run.out.empty()) << command << " " << input.path;
            EXPECT_EQ(clitest::readFile(existing), "keep");
        }
        // The loop above covers an output that exists already; this covers a name that does not
        // exist yet.
        clitest::RunResult fresh = runCli({"csv", input.path, "-o", dir.join("fresh.csv")});
        EXPECT_EQ(fresh.exitCode, 1);
    }
    // Looks once at the end for leftovers of all the runs: neither the output itself nor a file
    // whose name starts with the partial prefix may remain.
    for (const std::string &name : dir.entries())
        EXPECT_TRUE(name != "fresh.csv" && name.rfind(".wbr-partial", 0) != 0) << name;
}

// Records that stop after the last whole one: every command reads what is
// there, warns once and exits 0; --strict refuses the workbook as a cut one.
TEST(WbrBadInput, AWorkbookWithoutItsEndOfFileRecordIsReadWithAWarning) {
    clitest::TempDir dir;
    // Sheet B has no cells but still counts, which is why the warning speaks of 2 sheets.
    std::vector<uint8_t> whole = clitest::labelWorkbook({{"A", {{0, 0, "x"}}}, {"B", {}}});
    // The last four bytes are the whole end-of-file record, so the cut falls exactly between
    // records.
    std::vector<uint8_t> noEnd(whole.begin(), whole.end() - 4);
    std::string complete = dir.file("whole.wb2", whole);
    std::string cut = dir.file("no-end.wb2", noEnd);
    std::string compound =
        dir.file("no-end.wb3", hostkit::writeCompoundFile({{"PerfectOffice_MAIN", noEnd}}));
    const std::string warning =
        ": warning: the workbook ends without its end-of-file record; read 2 sheets\n";
    for (const std::string &book : {cut, compound}) {
        for (const char *command : {"sheets", "csv", "json", "html", "md"}) {
            SCOPED_TRACE(book + " " + command);
            clitest::RunResult run = runCli({command, book});
            // The complete workbook is run through the same command, so a cut one has to give the
            // same text and not merely some text. For html only the cell is looked for, and the
            // sheets listing is not compared.
            clitest::RunResult reference = runCli({command, complete});
            EXPECT_EQ(run.exitCode, 0);
            EXPECT_EQ(run.err, "wbr: " + book + warning);
            if (std::string(command) == "html") {
                EXPECT_NE(run.out.find(">x<"), std::string::npos);
            } else if (std::string(command) != "sheets") {
                EXPECT_EQ(run.out, reference.out);
            }
            // The same bytes under --strict must fail before anything reaches stdout; a partial
            // result with exit 1 would not pass.
            clitest::RunResult strict = runCli({"--strict", command, book});
            EXPECT_EQ(strict.exitCode, 1);
            EXPECT_TRUE(clitest::isOneLineNaming(strict.err, book)) << strict.err;
            EXPECT_NE(strict.err.find("truncated"), std::string::npos) << strict.err;
            EXPECT_NE(strict.err.find("without an end-of-file record"), std::string::npos);
            EXPECT_TRUE(strict.out.empty());
        }
    }
    // convert, in one file and in a folder through its worker processes.
    clitest::RunResult one = runCli({"convert", cut, "-o", dir.join("one.md")});
    EXPECT_EQ(one.exitCode, 0);
    EXPECT_EQ(one.err, "wbr: " + cut + warning);
    EXPECT_EQ(clitest::readFile(dir.join("one.md")), runCli({"md", complete}).out);
    // -q does not silence this warning: stderr must hold it and nothing else.
    clitest::RunResult folder = runCli({"convert", "-q", cut, "-o", dir.join("out")});
    EXPECT_EQ(folder.exitCode, 0);
    EXPECT_EQ(folder.err, "wbr: " + cut + warning);
    clitest::RunResult strict =
        runCli({"--strict", "convert", "-q", cut, "-o", dir.join("strict")});
    EXPECT_EQ(strict.exitCode, 1);
    EXPECT_FALSE(std::filesystem::exists(dir.join("strict/no-end.md")));
}

// A FIFO named as a workbook is refused at once, by every command and by
// convert's workers; none waits for a writer.
TEST(WbrBadInput, AFifoIsRefusedWithoutWaitingForAWriter) {
    clitest::TempDir dir;
    std::filesystem::create_directory(dir.join("folder"));
    std::string fifo = dir.join("folder/x.wb2");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // The first five commands name the FIFO itself and must fail. The last names the folder that
    // holds it, where the walk finds nothing to convert; the loop tells the two apart by the
    // second argument.
    const std::vector<std::vector<std::string>> commands = {
        {"csv", fifo},
        {"sheets", fifo},
        {"json", fifo, "-o", dir.join("out.jsonl")},
        {"convert", fifo, "-o", dir.join("out")},
        {"convert", fifo, "-o", dir.join("x.md")},
        {"convert", dir.join("folder"), "-o", dir.join("tree")},
    };
    for (const auto &command : commands) {
        SCOPED_TRACE(command[0] + " " + command[1]);
        // The run goes to another thread so that this one can time it. A future from std::async
        // blocks in its destructor until the task ends, so a hung run has to be released, not just
        // abandoned.
        auto running = std::async(std::launch::async, [&] { return runCli(command); });
        // If the program is stuck opening the FIFO to read, a writer that opens and closes it lets
        // that open return. O_NONBLOCK keeps this thread from blocking in turn when there is no
        // reader.
        if (running.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            // Lets a blocked open go on, so that the test ends.
            ::close(::open(fifo.c_str(), O_WRONLY | O_NONBLOCK));
            ADD_FAILURE() << "wbr waited for a writer";
            running.wait();
            continue;
        }
        clitest::RunResult run = running.get();
        if (command[1] == dir.join("folder")) {
            // The walk of a folder passes over what is no regular file.
            EXPECT_EQ(run.exitCode, 0) << run.err;
            EXPECT_NE(run.err.find("no .wb1, .wb2 or .wb3 workbooks"), std::string::npos)
                << run.err;
            continue;
        }
        EXPECT_EQ(run.exitCode, 1) << run.err;
        EXPECT_NE(run.err.find(fifo + ": cannot open the file: not a regular file"),
                  std::string::npos)
            << run.err;
    }
    // The batch makes its output folder before it starts; nothing is in it.
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"folder", "out"}));
    // Neither out.jsonl, x.md nor tree may appear among the entries above: the refused single-file
    // runs leave nothing, and a folder without workbooks gets no output folder.
    EXPECT_TRUE(std::filesystem::is_empty(dir.join("out")));
}

TEST(WbrBadInput, CompoundFilesNeedTheHelperAtItsConfiguredPathOnly) {
    clitest::TempDir dir;
    std::vector<uint8_t> book = clitest::labelWorkbook({{"A", {{0, 0, "x"}}}});
    std::string compound =
        dir.file("book.wb3", hostkit::writeCompoundFile({{"PerfectOffice_MAIN", book}}));
    // A usable helper beside the workbook is never loaded in place of the
    // configured one.
    std::filesystem::copy_file(testsupport::cfstorePath(), dir.join("cfstore.dll"));
    // The copies carry two usual library names, so that a search beside the workbook would find
    // one.
    std::filesystem::copy_file(testsupport::cfstorePath(), dir.join("libcfstore.so"));
    // The option points at a path with no file, so success here could only come from a helper
    // found elsewhere.
    clitest::RunResult missing =
        runCli({"--ole-library", dir.join("nothing-here.so"), "csv", compound});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(clitest::isOneLineNaming(missing.err, compound)) << missing.err;
    EXPECT_NE(missing.err.find("WBR_OLE_LIBRARY"), std::string::npos) << missing.err;

    // The same workbook without the option converts, which shows that the failure above came from
    // the helper's path and not from the file.
    clitest::RunResult found = runCli({"csv", compound});
    EXPECT_EQ(found.exitCode, 0) << found.err;
    EXPECT_EQ(found.out, "x\r\n");
}

}  // namespace
