// Workbooks from standard input ("-"), and --sheet on every writer.
#include <gtest/gtest.h>
#include <unistd.h>

#include "conversion/standard_input.h"
#include "hostkit/compound_writer.h"
#include "support/cli_fixtures.h"
#include "support/cli_run.h"

namespace {

using clitest::runCli;
using clitest::runCliWithInput;

// Each sheet holds one label of its own, in a cell of its own, so the text of an output is enough
// to tell which sheet it came from.
const std::vector<clitest::FixtureSheet> kThreeSheets = {
    {"One", {{0, 0, "first"}}},
    {"Two", {{1, 1, "second"}}},
    {"Three", {{0, 2, "third"}}},
};

std::string text(const std::vector<uint8_t> &bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// The search goes on after the inserted text, so a replacement that contains the searched text
// isn't replaced again. An empty "from" must not be passed: it matches at every position, and the
// loop would not end.
void replaceAll(std::string &in, const std::string &from, const std::string &to) {
    for (std::size_t at = in.find(from); at != std::string::npos;
         at = in.find(from, at + to.size()))
        in.replace(at, from.size(), to);
}

TEST(WbrStdin, APipeGivesWhatTheFileGivesForEveryCommand) {
    clitest::TempDir dir;
    std::vector<uint8_t> stream = clitest::labelWorkbook(kThreeSheets);
    // The same stream is tested twice, once bare and once wrapped in a compound file, so that both
    // forms are read through the pipe as well as from disk.
    std::vector<uint8_t> compound = hostkit::writeCompoundFile({{"PerfectOffice_MAIN", stream}});
    ASSERT_FALSE(compound.empty());
    const std::vector<std::vector<std::string>> commands = {
        {"sheets"}, {"csv"}, {"csv", "--sheet", "Two"}, {"json"}, {"html"}, {"md"}};
    for (const auto &[name, bytes] :
         {std::pair<std::string, std::vector<uint8_t>>{"book.wb2", stream},
          {"book.wb3", compound}}) {
        std::string book = dir.file(name, bytes);
        for (const auto &command : commands) {
            // The book or "-" goes right after the command name and the remaining words follow it,
            // so {"csv", "--sheet", "Two"} runs as "csv book.wb2 --sheet Two" and as "csv -
            // --sheet Two".
            std::vector<std::string> fromFile = {command[0], book}, fromPipe = {command[0], "-"};
            fromFile.insert(fromFile.end(), command.begin() + 1, command.end());
            fromPipe.insert(fromPipe.end(), command.begin() + 1, command.end());
            clitest::RunResult file = runCli(fromFile);
            clitest::RunResult pipe = runCliWithInput(fromPipe, text(bytes));
            // The run on the file is the reference, so its failure ends the test. A failure of the
            // pipe is only recorded, and the other commands are still compared.
            ASSERT_EQ(file.exitCode, 0) << name << " " << command[0] << ": " << file.err;
            EXPECT_EQ(pipe.exitCode, 0) << name << " " << command[0] << ": " << pipe.err;
            // The page is titled after the file, or after standard input.
            if (command[0] == "html") replaceAll(file.out, name, "standard input");
            EXPECT_EQ(pipe.out, file.out) << name << " " << command[0];
            // Two empty outputs would be equal as well, so the comparison alone proves nothing
            // without this.
            EXPECT_FALSE(pipe.out.empty());
        }
    }
}

TEST(WbrStdin, BadInputIsOneLineNamingStandardInput) {
    std::string stream = text(clitest::labelWorkbook(kThreeSheets));
    // Nothing at all, a real stream that lacks its last five bytes, and plain text: the input can
    // fail at the start or only near the end.
    for (const std::string &input : {std::string(), stream.substr(0, stream.size() - 5),
                                     std::string("not a workbook at all")}) {
        clitest::RunResult run = runCliWithInput({"md", "-"}, input);
        EXPECT_EQ(run.exitCode, 1) << run.err;
        EXPECT_TRUE(clitest::isOneLineNaming(run.err, "standard input")) << run.err;
        // Even the truncated stream, which begins well, must not leave part of a page on standard
        // output.
        EXPECT_TRUE(run.out.empty());
    }
}

TEST(WbrStdin, ReadingStopsAtTheLimitWithAClearMessage) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    std::string data(3000, 'x');
    // The alphabet repeats every 26 bytes, which doesn't divide 1024, so the pieces read below
    // start with different letters: offset 1024 gives 'k' and offset 2048 gives 'u'. Swapped or
    // repeated pieces would therefore show in the joined text.
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>('a' + i % 26);
    // All 3000 bytes go in before anything reads, which works because they fit in the pipe's
    // buffer. Much more data would block here.
    ASSERT_EQ(write(fds[1], data.data(), data.size()), static_cast<ssize_t>(data.size()));
    // The reader sees the end of the input only once the write end is closed.
    close(fds[1]);
    hostkit::BytePieces pieces;
    std::string message;
    // The limit of 1000 is smaller than one piece of 4096, so it has to hold within a piece and
    // not just between pieces.
    EXPECT_FALSE(wbrconv::readAllInput(fds[0], 1000, 4096, pieces, message));
    EXPECT_NE(message.find("give the workbook as a file"), std::string::npos) << message;
    EXPECT_TRUE(pieces.empty());
    close(fds[0]);

    // At the limit, in pieces that are full but for the last.
    ASSERT_EQ(pipe(fds), 0);
    ASSERT_EQ(write(fds[1], data.data(), data.size()), static_cast<ssize_t>(data.size()));
    close(fds[1]);
    EXPECT_TRUE(wbrconv::readAllInput(fds[0], data.size(), 1024, pieces, message)) << message;
    // 3000 bytes make 1024 + 1024 + 952. The test must stop here on another count, because
    // pieces[2] is read below.
    ASSERT_EQ(pieces.size(), 3u);
    std::string joined;
    for (const std::vector<uint8_t> &piece : pieces) joined.append(piece.begin(), piece.end());
    EXPECT_EQ(joined, data);
    EXPECT_EQ(pieces[0].size(), 1024u);
    EXPECT_EQ(pieces[2].size(), 3000u - 2048u);
    close(fds[0]);
}

TEST(WbrSheetOption, EveryWriterTakesTheChosenSheetsInTheirOrder) {
    clitest::TempDir dir;
    std::string book = dir.file("book.wb2", clitest::labelWorkbook(kThreeSheets));
    struct Writer {
        const char *command;
        const char *mark[3];  // what shows that sheet 1, 2 or 3 was written
    };
    // The JSON marks join the name to the record's kind, so a sheet name elsewhere in the output
    // doesn't count. The HTML marks go by cell text instead.
    const Writer writers[] = {
        {"json",
         {"\"One\",\"kind\":\"sheetInfo\"", "\"Two\",\"kind\":\"sheetInfo\"",
          "\"Three\",\"kind\":\"sheetInfo\""}},
        {"html", {">first<", ">second<", ">third<"}},
        {"md", {"## One", "## Two", "## Three"}},
    };
    for (const Writer &writer : writers) {
        // "two" matches ignoring case, "3" is a number, "One" a name given twice.
        clitest::RunResult run = runCli({writer.command, book, "--sheet", "3", "--sheet", "two",
                                         "--sheet", "One", "--sheet", "1"});
        ASSERT_EQ(run.exitCode, 0) << writer.command << ": " << run.err;
        std::size_t third = run.out.find(writer.mark[2]), second = run.out.find(writer.mark[1]),
                    first = run.out.find(writer.mark[0]);
        // These checks come before the comparisons because npos is the largest value, and a
        // missing mark could otherwise pass as one that comes later.
        ASSERT_NE(third, std::string::npos) << writer.command;
        ASSERT_NE(second, std::string::npos) << writer.command;
        ASSERT_NE(first, std::string::npos) << writer.command;
        EXPECT_LT(third, second) << writer.command;
        EXPECT_LT(second, first) << writer.command;
        // Sheet 1 was asked for as "One" and again as "1", yet it may be written only once.
        EXPECT_EQ(run.out.find(writer.mark[0], first + 1), std::string::npos) << writer.command;

        clitest::RunResult one = runCli({writer.command, book, "--sheet", "Two"});
        EXPECT_EQ(one.exitCode, 0) << one.err;
        EXPECT_NE(one.out.find(writer.mark[1]), std::string::npos) << writer.command;
        EXPECT_EQ(one.out.find(writer.mark[0]), std::string::npos) << writer.command;

        // "Two" is valid and comes first, but the unknown "4" must stop the run before any sheet
        // is written. The message then lists the names that can be chosen.
        clitest::RunResult missing =
            runCli({writer.command, book, "--sheet", "Two", "--sheet", "4"});
        EXPECT_EQ(missing.exitCode, 1) << writer.command;
        EXPECT_TRUE(clitest::isOneLineNaming(missing.err, book)) << missing.err;
        EXPECT_NE(missing.err.find("One, Two, Three"), std::string::npos) << missing.err;
        EXPECT_TRUE(missing.out.empty()) << writer.command;
    }
    // JSON keeps each sheet's own number.
    clitest::RunResult json = runCli({"json", book, "--sheet", "Three"});
    // The number stays 3 although this is the only sheet written.
    EXPECT_NE(json.out.find("\"sheetNumber\":3"), std::string::npos) << json.out;
}

}  // namespace
