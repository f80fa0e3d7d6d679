/*
 * Runs each command from opened workbook to exit status. The single-output conversions go the same
 * way: open the workbook, settle which sheets are wanted, open the output, give it a budget drawn
 * from the input's size, then let a format's writer fill it. runWriter and runSpreadsheet hold
 * that sequence and take the writer as a callable, so a format's own command adds little more than
 * its options. Listing, identifying and reporting instead go through several files, carry on past
 * one that fails and remember the failure in the status.
 */
#include "cli/commands.h"

#include <cstdio>
#include <filesystem>

#include "cli/option_hints.h"
#include "conversion/atomic_output.h"
#include "conversion/convert_workbook.h"
#include "conversion/file_names.h"
#include "conversion/html_page.h"
#include "conversion/identify.h"
#include "conversion/ingest_report.h"
#include "conversion/json_lines.h"
#include "conversion/messages.h"
#include "conversion/ods_writer.h"
#include "conversion/standard_input.h"
#include "conversion/text_encoding.h"
#include "conversion/utf8_path.h"
#include "conversion/workbook_writers.h"
#include "conversion/xlsx_writer.h"

namespace wbrcli {

using namespace wbrconv;

namespace {

void fail(const std::string &file, const std::string &message) {
    printError(file + ": " + message);
}

void fail(const std::string &message) { printError(message); }

// Standard output took everything written to it; says so on stderr when not.
bool flushStdout() {
    // fflush tells only of the bytes still buffered; ferror also catches a write that failed
    // earlier, so a full disk cannot end in status 0.
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return true;
    fail("cannot write to standard output");
    return false;
}

// Opens the workbook ("-" for standard input); says why on stderr when it
// cannot, and what it read past when it can.
std::unique_ptr<hostkit::Workbook> openWorkbook(WorkbookAccess &access, const std::string &file) {
    std::string message;
    // Filled by openInput along with the message, so that withOptionHint can go by the kind of
    // error and not by the message's wording.
    hostkit::WorkbookError error = hostkit::WorkbookError::None;
    std::unique_ptr<hostkit::Workbook> workbook = access.openInput(file, message, &error);
    if (!workbook)
        fail(inputName(file), withOptionHint(error, message));
    else if (!workbook->warning().empty())
        fail(inputName(file), "warning: " + workbook->warning());
    return workbook;
}

// Opens the output; says why on stderr when it cannot.
bool openOutput(Output &output, const std::string &path) {
    std::string message;
    if (output.open(path, message)) return true;
    fail(message);
    return false;
}

// A read failure is put down to the workbook and may gain an option hint; any other failure is the
// output's, so its message is printed without the workbook's name.
void reportFailure(const std::string &file, const WriteResult &result) {
    if (result.readFailed)
        fail(inputName(file), withOptionHint(result.error, result.message));
    else
        fail(result.message);
}

// Every sheet into its own file. A sheet that cannot be read is reported and
// the others go on; the first output that cannot be written ends the run, as
// the rest would fail alike (a full disk, a folder that went away).
int writeAllSheets(hostkit::Workbook &workbook, const CsvOptions &options) {
    // Checked ahead of create_directories so that an existing plain file gets a clear message. The
    // error code of status is not looked at here, as the next call sets it again.
    std::error_code error;
    std::filesystem::file_status existing =
        std::filesystem::status(utf8Path(options.allDir), error);
    if (std::filesystem::exists(existing) && !std::filesystem::is_directory(existing)) {
        fail(options.allDir, "is not a folder");
        return 1;
    }
    std::filesystem::create_directories(utf8Path(options.allDir), error);
    if (error) {
        fail(options.allDir, "cannot create the folder: " + error.message());
        return 1;
    }
    int status = 0;
    // Both live outside the loop on purpose: names has to know what earlier sheets claimed, and
    // the budget covers all the sheets' files together, not each one anew.
    UniqueNames names;
    OutputBudget budget = outputBudgetFor(workbook.inputBytes());
    const auto &sheets = workbook.sheets();
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        // The fallback stem counts from 1 like the sheet numbers that runSheets prints: the third
        // sheet offers sheet-3.
        std::string stem = safeFileStem(sheets[i].name, "sheet-" + std::to_string(i + 1));
        std::string target =
            utf8String(utf8Path(options.allDir) / utf8Path(names.claim(stem, ".csv")));
        CsvGrid grid(options.form);
        WriteResult result;
        // The grid is read before the target is opened, so a sheet that fails here leaves no
        // output behind.
        if (!readCsvGrid(workbook, i, grid, result)) {
            fail(inputName(options.file), withOptionHint(result.error, result.message));
            status = 1;
            continue;
        }
        Output output;
        if (!output.open(target, result.message)) {
            fail(result.message);
            status = 1;
            continue;
        }
        output.setBudget(&budget);
        // finish is part of the test because a file counts as written only once it succeeds;
        // readFailed then decides between going on to the next sheet and ending the run.
        if (!writeCsvGrid(workbook, i, grid, output, result) || !output.finish(result.message)) {
            reportFailure(options.file, result);
            status = 1;
            if (result.readFailed) continue;
            break;
        }
        // Printed only after finish, so standard output lists completed files and nothing else.
        std::printf("%s\n", terminalSafe(target).c_str());
    }
    if (!flushStdout()) status = 1;
    return status;
}

// Opens the workbook and the output, chooses the sheets and hands them to
// write, reporting what fails.
template <typename Write>
int runWriter(WorkbookAccess &access, const WriterOptions &options, const Write &write) {
    std::unique_ptr<hostkit::Workbook> workbook = openWorkbook(access, options.file);
    if (!workbook) return 1;
    std::vector<std::size_t> indices;
    std::string message;
    // Sheets are chosen before the output is opened, so a mistyped sheet name never touches the
    // target.
    if (!chooseSheets(*workbook, options.sheets, indices, message)) {
        fail(inputName(options.file), message);
        return 1;
    }
    Output output;
    if (!openOutput(output, options.output)) return 1;
    OutputBudget budget = outputBudgetFor(workbook->inputBytes());
    output.setBudget(&budget);
    WriteResult result;
    // Nothing here calls output.finish: a true result from write is taken to mean that the whole
    // output is done, and a new writer passed in has to keep to that.
    if (write(*workbook, indices, output, result)) return 0;
    reportFailure(options.file, result);
    return 1;
}

}  // namespace

int runSheets(WorkbookAccess &access, const std::vector<std::string> &files) {
    int status = 0;
    for (const std::string &file : files) {
        std::unique_ptr<hostkit::Workbook> workbook = openWorkbook(access, file);
        if (!workbook) {
            status = 1;
            continue;
        }
        const auto &sheets = workbook->sheets();
        std::string lines;
        for (std::size_t i = 0; i < sheets.size(); ++i) {
            // The name column appears only with several files, so the number of tab-separated
            // fields depends on how many were given, not on how many could be opened.
            if (files.size() > 1) lines += terminalSafe(inputName(file)) + "	";
            lines += std::to_string(i + 1) + "	" + sheetNameForTerminal(sheets[i].name) + "	" +
                     std::to_string(sheets[i].offset) + "\n";
        }
        std::fputs(lines.c_str(), stdout);
    }
    if (!flushStdout()) status = 1;
    return status;
}

int runCsv(WorkbookAccess &access, const CsvOptions &options) {
    std::unique_ptr<hostkit::Workbook> workbook = openWorkbook(access, options.file);
    if (!workbook) return 1;
    // Without this check the default index 0 below would point at a sheet that does not exist.
    if (workbook->sheets().empty()) {
        fail(inputName(options.file), "the workbook has no sheets");
        return 1;
    }
    // The folder form comes first: when allDir is set, the sheet and output options are not looked
    // at.
    if (!options.allDir.empty()) return writeAllSheets(*workbook, options);

    std::string message;
    // Signed because findSheet reports a missing sheet with a negative number; past the check
    // below the cast to size_t loses nothing.
    long index = 0;
    if (!options.sheet.empty()) {
        index = findSheet(*workbook, options.sheet, message);
        if (index < 0) {
            fail(inputName(options.file), message);
            return 1;
        }
    }
    Output output;
    if (!openOutput(output, options.output)) return 1;
    OutputBudget budget = outputBudgetFor(workbook->inputBytes());
    output.setBudget(&budget);
    WriteResult result;
    if (writeCsvSheet(*workbook, static_cast<std::size_t>(index), options.form, output, result))
        return 0;
    reportFailure(options.file, result);
    return 1;
}

int runJson(WorkbookAccess &access, const WriterOptions &options) {
    return runWriter(access, options,
                     [&](hostkit::Workbook &workbook, const std::vector<std::size_t> &indices,
                         Output &output, WriteResult &result) {
                         return writeJsonLines(workbook, indices, options.full, output, result);
                     });
}

int runHtml(WorkbookAccess &access, const WriterOptions &options) {
    // The title carries the file name without its folders, so reports/q1.xls is titled q1.xls. A
    // file name need not be valid UTF-8, hence validUtf8 before it goes into the page.
    std::string title = isStandardInput(options.file)
                            ? inputName(options.file)
                            : validUtf8(utf8String(utf8Path(options.file).filename()));
    return runWriter(access, options,
                     [&](hostkit::Workbook &workbook, const std::vector<std::size_t> &indices,
                         Output &output, WriteResult &result) {
                         return writeHtmlPage(workbook, indices, title, output, result);
                     });
}

int runMarkdown(WorkbookAccess &access, const WriterOptions &options) {
    return runWriter(access, options,
                     [&](hostkit::Workbook &workbook, const std::vector<std::size_t> &indices,
                         Output &output, WriteResult &result) {
                         return writeMarkdown(workbook, indices, options.regions, output, result);
                     });
}

namespace {

// Follows runWriter's sequence with a second, optional output for the fallbacks. Fallbacks alone
// do not change the status: they are summed in a note on stderr and the command still returns 0.
template <typename Write>
int runSpreadsheet(WorkbookAccess &access, const SpreadsheetOptions &options, const Write &write) {
    std::unique_ptr<hostkit::Workbook> workbook = openWorkbook(access, options.file);
    if (!workbook) return 1;
    std::vector<std::size_t> indices;
    std::string message;
    if (!chooseSheets(*workbook, options.sheets, indices, message)) {
        fail(inputName(options.file), message);
        return 1;
    }
    Output output, listOutput;
    if (!openOutput(output, options.output)) return 1;
    OutputBudget budget = outputBudgetFor(workbook->inputBytes());
    output.setBudget(&budget);
    const bool listed = !options.fallbacksFile.empty();
    // Opened before any writing starts, so a list path that cannot be used stops the command
    // before the conversion is done.
    if (listed && !openOutput(listOutput, options.fallbacksFile)) return 1;
    listOutput.setBudget(&budget);  // the list is one of the workbook's outputs
    // With a null output the list is not written, but counts still feeds the note at the end.
    FallbackList fallbacks(listed ? &listOutput : nullptr, inputName(options.file));
    WriteResult result;
    if (!write(*workbook, indices, output, fallbacks, result)) {
        reportFailure(options.file, result);
        return 1;
    }
    // The list is finished only after the workbook was written; when write fails, the return above
    // comes first and finish is never called on it.
    if (listed && !listOutput.finish(message)) {
        fail(message);
        return 1;
    }
    std::string note = fallbackNote(inputName(options.file), fallbacks.counts());
    if (!note.empty()) printError(note + (listed ? "" : " (--fallbacks FILE lists them)"));
    return 0;
}

}  // namespace

int runXlsx(WorkbookAccess &access, const SpreadsheetOptions &options) {
    // Said before the workbook is opened or an output made.
    if (!canWriteXlsx()) {
        fail(kNoXlsxMessage);
        return 1;
    }
    return runSpreadsheet(access, options,
                          [](hostkit::Workbook &workbook, const std::vector<std::size_t> &indices,
                             Output &output, FallbackList &fallbacks, WriteResult &result) {
                              return writeXlsx(workbook, indices, output, fallbacks, result);
                          });
}

// The read-only wish is the one option that concerns this format alone, so it travels in the
// captured OdsOptions and runSpreadsheet needs to know nothing of it.
int runOds(WorkbookAccess &access, const SpreadsheetOptions &options) {
    OdsOptions ods;
    ods.readOnly = options.readOnly;
    return runSpreadsheet(access, options,
                          [&](hostkit::Workbook &workbook, const std::vector<std::size_t> &indices,
                              Output &output, FallbackList &fallbacks, WriteResult &result) {
                              return writeOds(workbook, indices, ods, output, fallbacks, result);
                          });
}

int runIdentify(WorkbookAccess &access, const std::vector<std::string> &files, bool json) {
    int status = 0;
    std::string lines;
    for (const std::string &file : files) {
        std::string error;
        const hostkit::FormatIdentity identity = access.identify(file, &error);
        if (!error.empty() || identity.format == hostkit::FileFormat::Unknown) {
            fail(file, error.empty() ? "not a spreadsheet file of a kind known" : error);
            status = 1;
            // An error leaves nothing to print, but an unknown format without an error still gets
            // its line, so each file that could be read appears in the output even though the
            // status is 1.
            if (!error.empty()) continue;
        }
        if (json) {
            std::string line = "{\"file\":";
            // The JSON form escapes the name as a JSON string, while the text form below passes it
            // through terminalSafe, so the two may show an unusual name differently.
            appendJsonUtf8(line, file);
            lines += line + ",\"identification\":" + identityJson(identity) + "}\n";
        } else {
            lines += terminalSafe(file) + "\t" + identityText(identity) + "\n";
        }
    }
    std::fputs(lines.c_str(), stdout);
    if (!flushStdout()) status = 1;
    return status;
}

int runReport(WorkbookAccess &access, const std::vector<std::string> &files,
              const std::string &output, const std::string &toolVersion) {
    int status = 0;
    std::string lines;
    for (const std::string &file : files) {
        ReportInput input;
        input.path = file;
        input.toolVersion = toolVersion;
        bool ok = true;
        // The line is kept even when ok comes back false: the report itself tells of the failure,
        // and stderr only points to it.
        lines += ingestReportLine(access, input, ok) + "\n";
        if (!ok) {
            fail(inputName(file), "not wholly read; see its report line");
            status = 1;
        }
    }
    // Opened only after all the workbooks have been read, so the lines are gathered in memory and
    // a long run may still end in an output error.
    Output out;
    if (!openOutput(out, output)) return 1;
    std::string message;
    // write may succeed while finish fails, so both are needed before the report counts as
    // delivered; a failure in either outweighs the status gathered above.
    if (!out.write(lines, message) || !out.finish(message)) {
        fail(message);
        return 1;
    }
    return status;
}

}  // namespace wbrcli
