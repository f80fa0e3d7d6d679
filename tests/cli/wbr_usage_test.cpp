// wbr's command line: usage errors, help and version.
#include <gtest/gtest.h>

#include "support/cli_fixtures.h"
#include "support/cli_run.h"
#include "support/paths.h"

namespace {

using clitest::runCli;

TEST(WbrUsage, WrongUsageExitsWithTwo) {
    clitest::TempDir dir;
    std::string book = dir.file("book.wb2", clitest::labelWorkbook({{"A", {{0, 0, "x"}}}}));
    // Each case is wrong by its arguments alone. The book itself is a good workbook, so a status
    // other than 2 can't be blamed on its content.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"frobnicate", book},
        {"csv"},
        {"csv", book, "--sheet"},
        {"csv", book, "--all", dir.path(), "-o", dir.join("x.csv")},
        {"csv", book, "--all", dir.path(), "--sheet", "A"},
        {"json", book, "--no-such-option"},
        {"html", book, "extra"},
        {"sheets"},
        {"md", book, "--sheet", "A", "B"},  // one sheet for each --sheet
        {"convert"},
        {"convert", book},
        {"convert", "-o", dir.join("out")},
        {"convert", "-j", "0", book, "-o", dir.join("out")},
        {"convert", "--to", "xls", book, "-o", dir.join("out")},
        {"convert", book, book, "-o", book},      // several need a folder
        {"convert", "-", "-o", dir.join("out")},  // standard input needs a file
        {"convert", book, "-o", "-"},             // standard output needs --to
        {"convert", book, book, "--to", "md", "-o", "-"},
        {"convert", book, "-o", dir.join("x.txt")},  // no format of that name
    };
    for (const auto &args : cases) {
        clitest::RunResult run = runCli(args);
        std::string shown;
        // The joined arguments go into the failure messages, which would otherwise not tell which
        // case failed.
        for (const auto &arg : args) shown += arg + " ";
        // Status 2 is for a wrong command line. A workbook or module that can't be read gives 1,
        // as other tests here show.
        EXPECT_EQ(run.exitCode, 2) << shown << "\n" << run.err;
        EXPECT_FALSE(run.err.empty()) << shown;
        EXPECT_TRUE(run.out.empty()) << shown;
    }
    // Several cases name an output such as "out" or "x.csv". The folder must still hold only the
    // book, so a refused command line creates nothing.
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"book.wb2"});
}

TEST(WbrUsage, AnUnknownCommandIsNamed) {
    // After wbr's own options, with their values given apart or with "=".
    for (const std::vector<std::string> &args :
         std::vector<std::vector<std::string>>{{"pdf", "book.wb3"},
                                               {"--memory-limit", "1M", "pdf"},
                                               {"--module=/nowhere", "pdf"},
                                               {"--", "pdf"}}) {
        // In the second case "1M" belongs to --memory-limit and must not be taken for the command.
        // In the last case "--" ends the options, and the word after it is still the command.
        clitest::RunResult run = runCli(args);
        EXPECT_EQ(run.exitCode, 2);
        // rfind with position 0 can match only at the start, so this compares the beginning of the
        // message, newline included.
        EXPECT_EQ(run.err.rfind("wbr: unknown command pdf (the commands: sheets, identify, report, "
                                "csv, json, html, md, xlsx, ods, convert)\n",
                                0),
                  0u)
            << run.err;
    }
    // With no word at all there is no command to name, so a different message is expected.
    clitest::RunResult none = runCli({});
    EXPECT_NE(none.err.find("A subcommand is required"), std::string::npos) << none.err;
}

TEST(WbrUsage, HelpAndVersion) {
    clitest::RunResult help = runCli({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    // The help must name each environment variable next to the option that does the same.
    for (const char *part : {"Usage: wbr", "sheets", "csv", "json", "html", "--module",
                             "WBR_MODULE", "--ole-library", "WBR_OLE_LIBRARY", "Exit status"})
        EXPECT_NE(help.out.find(part), std::string::npos) << part;

    clitest::RunResult csvHelp = runCli({"csv", "--help"});
    EXPECT_EQ(csvHelp.exitCode, 0);
    EXPECT_NE(csvHelp.out.find("--all"), std::string::npos);

    clitest::RunResult version = runCli({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    // Only the start is compared, so a new version number doesn't break the test.
    EXPECT_EQ(version.out.rfind("wbr ", 0), 0u) << version.out;
}

TEST(WbrUsage, ModuleAndHelperComeFromTheirOptionsOrTheEnvironment) {
    clitest::TempDir dir;
    std::string book = dir.file("book.wb2", clitest::labelWorkbook({{"A", {{0, 0, "x"}}}}));
    // Nothing exists at this path, so an error that names it proves the setting was used.
    std::string missing = dir.join("no-such-module.so");

    // Here the option stands before the command. The last run below puts it after the command.
    clitest::RunResult byOption = runCli({"--module", missing, "sheets", book});
    EXPECT_EQ(byOption.exitCode, 1);
    EXPECT_TRUE(clitest::isOneLineNaming(byOption.err, missing)) << byOption.err;

    // The second argument of runCli adds entries to the environment of that run.
    clitest::RunResult byEnvironment = runCli({"sheets", book}, {"WBR_MODULE=" + missing});
    EXPECT_EQ(byEnvironment.exitCode, 1);
    EXPECT_NE(byEnvironment.err.find(missing), std::string::npos) << byEnvironment.err;

    // The option wins over the environment; after the command works too.
    clitest::RunResult both =
        runCli({"sheets", book, "--module", testsupport::modulePath()}, {"WBR_MODULE=" + missing});
    // The environment still names the missing module, so the run can succeed only if the option
    // replaces it.
    EXPECT_EQ(both.exitCode, 0) << both.err;
}

}  // namespace

namespace {

TEST(WbrUsage, EachSubcommandsHelpTellsItsOwnPart) {
    // The listed parts are phrases particular to a command's help, such as its options or the
    // layout of its output, along with some that several commands share.
    const struct {
        const char *command;
        std::vector<const char *> parts;
    } cases[] = {
        {"sheets", {"stream offset", "standard input"}},
        {"csv", {"--sheet", "--all", "CRLF", "standard input"}},
        {"json", {"--sheet", "JSON Lines", "order given"}},
        {"html", {"--sheet", "self-contained", "order given"}},
        {"md", {"--sheet", "## NAME", "<br>", "The sheet is empty."}},
        {"convert", {"-j,--jobs", "--to", "--update", "--quiet", "book.wb2.md", "Exit status"}},
    };
    for (const auto &c : cases) {
        clitest::RunResult help = runCli({c.command, "--help"});
        EXPECT_EQ(help.exitCode, 0) << c.command;
        EXPECT_EQ(help.out.rfind(std::string("Usage: wbr ") + c.command, std::string::npos),
                  help.out.find("Usage: wbr"))
            << help.out;
        for (const char *part : c.parts)
            EXPECT_NE(help.out.find(part), std::string::npos) << c.command << ": " << part;
        // The general text stays with wbr --help.
        EXPECT_EQ(help.out.find("Reader module and compound-file helper"), std::string::npos)
            << c.command;
    }
    clitest::RunResult general = runCli({"--help"});
    for (const char *part : {"md", "convert", "COMMAND --help"})
        EXPECT_NE(general.out.find(part), std::string::npos) << part;
    // These two stay out of the general help although they can be run: the next test calls
    // manual-page.
    for (const char *hidden : {"convert-worker", "manual-page"})
        EXPECT_EQ(general.out.find(hidden), std::string::npos) << hidden;

    // The short form must answer just as --version does.
    clitest::RunResult version = runCli({"-V"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out.rfind("wbr ", 0), 0u) << version.out;
}

TEST(WbrUsage, TheManualPageHoldsEveryCommandOfTheHelp) {
    clitest::RunResult page = runCli({"manual-page"});
    ASSERT_EQ(page.exitCode, 0) << page.err;
    // On failure only the first 80 characters are printed, since the whole page would bury the
    // message.
    EXPECT_EQ(page.out.rfind(".TH WBR 1 ", 0), 0u) << page.out.substr(0, 80);
    // In roff, .SS starts a subsection, \fB, \fI and \fR switch to bold, italic and roman, and a
    // literal hyphen is written \-. That is why --module appears here as \-\-module, with further
    // backslashes for the C++ string.
    for (const char *part :
         {".SS \"sheets\"", ".SS \"csv\"", ".SS \"json\"", ".SS \"html\"", ".SS \"md\"",
          ".SS \"convert\"", "\\fB\\-\\-module\\fR \\fIPATH\\fR", "WBR_OLE_LIBRARY",
          "\\fB\\-j\\fR, \\fB\\-\\-jobs\\fR \\fIN\\fR", "Exit status"})
        EXPECT_NE(page.out.find(part), std::string::npos) << part;
    // The worker command is kept out of the manual page, as it is kept out of the general help.
    EXPECT_EQ(page.out.find("convert-worker"), std::string::npos);
    // No line may start with a control character of roff by accident.
    std::size_t at = 0;
    while ((at = page.out.find("\n'", at)) != std::string::npos) ADD_FAILURE() << at++;
}

}  // namespace
