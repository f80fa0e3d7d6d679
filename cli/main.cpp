// wbr's command line: the commands (sheets, identify, report, csv, json,
// html, md, xlsx, ods, convert and the worker that convert starts), their
// options, help and manual page, handed to the commands that list and convert
// workbooks through the reader core linked into wbr (or a reader module
// plugin named by path).
#include <CLI/CLI.hpp>
#include <cstdio>
#include <new>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "cli/batch_convert.h"
#include "cli/commands.h"
#include "cli/convert_worker.h"
#include "cli/help_text.h"
#include "cli/manual_page.h"
#include "cli/option_hints.h"
#include "cli/program_platform.h"
#include "conversion/convert_workbook.h"
#include "conversion/csv_form.h"
#include "conversion/messages.h"
#include "conversion/workbook_writers.h"

namespace {

// The general --help text, printed after the options; the subcommands get their own footers in
// main. It repeats defaults that are set in main, such as 64M for the memory and output limits and
// 128M for the grid limit, so a change to one of those needs a change here too.
const char kFooter[] = R"(Reader module and compound-file helper:
  wbr reads through the reader core linked into it, which gives each cell's
  stored value and type beside its text. --module or WBR_MODULE loads a
  reader module plugin by its path instead; it gives the texts alone, so
  the typed fields are null and csv --values writes the texts. The helper
  is loaded from its path only: --ole-library, else WBR_OLE_LIBRARY, else
  the one installed with wbr, found from wbr's own folder (on Windows
  cfstore.dll beside wbr.exe; a relative path given counts from the
  current folder). wbr never looks for either in the current folder, the
  workbook's folder or the system's library search path.

Output:
  sheets  one line per sheet: number, name, stream offset, tab-separated;
          with several files each line starts with the file name.
  csv     rows from row 1 and columns from A, each to the sheet's width,
          CRLF line ends, UTF-8.
  json    one JSON object per line (JSON Lines), UTF-8: a "sheet" line
          naming each sheet, its elements, and a "style" line with an id
          before the first cell of each style; a cell line holds its
          place, text and style id. With --full every cell's line holds
          every field instead, and there are no sheet or style lines.
  html    one self-contained page with every sheet, UTF-8.
  md      a Markdown heading for every sheet and a table for each block
          of its cells, UTF-8.
  xlsx    an XLSX workbook of every sheet: values, number formats, looks.
  ods     an OpenDocument spreadsheet of every sheet, shown texts too.
  convert files and folders of workbooks into a folder, in parallel.
  "wbr COMMAND --help" tells more of each command.
  Files given with -o (and the files of csv --all) are written to a
  temporary file that takes the target's place only when complete; it
  has no name until then where the file system allows, so that nothing
  is left behind even when wbr is killed. A device or a FIFO is written
  in place; without -o (or with "-") the output goes to standard output.
  No output is ever written over a workbook being read.

Input:
  A workbook is a file (a FIFO or a device is refused at once) or "-" for
  standard input, read whole into memory (at most 512 MiB). A file that
  shrinks while it is read fails. Records that stop after their last whole
  record, without the end-of-file record, are read with a warning (exit
  status 0); --strict refuses them as a record cut in the middle is
  refused. DOS-era Quattro Pro (.wq1, .wq2) and Lotus 1-2-3 files are told
  apart by their first record and refused.

Memory:
  The reader may hold at most --memory-limit bytes per workbook (default
  64M; K, M and G count in powers of 1024; 0 for no limit); real
  workbooks need well under 1M. A workbook that asks for more is not
  converted: wbr says so and exits with 1, and writes no output file.
  Likewise a workbook whose sheets together would make more than 2^26
  reads and seeks plus 4 per byte of the file, or read more than 2^30
  bytes plus 1,024 per byte of the file (its read budget).
  The outputs of one workbook may take --output-limit bytes plus 256
  per byte of the workbook (default 64M plus that), the temporary parts
  the XLSX writer zips and a --fallbacks list among them; a write past
  it fails, and a file is then not written. The csv, md and html writers
  may hold --grid-limit bytes of a sheet's texts (default 128M); a sheet
  beyond it is not written.

Exit status: 0 done, 1 a file could not be read or written (one line on
standard error for each), 2 wrong usage.)";

// The options that shape a CSV, for csv and convert alike.
void addCsvFormOptions(CLI::App *command, wbrconv::CsvForm &form, const char *which) {
    // A std::string, since two character literals cannot be joined with +. The options below write
    // into form while the program's arguments are parsed, long after this function has returned,
    // so form must live until then; both callers pass a member of an options object that main
    // holds.
    const std::string scope = which;
    command->add_flag("--ragged", form.ragged,
                      scope +
                          "end each row after its last text, as the spreadsheet's own export "
                          "does; by default every row has the fields up to the sheet's last "
                          "column with text");
    // The delimiter is parsed twice. The check at the end of this chain runs first and turns a bad
    // text into a usage error; this function runs after it and stores the character.
    command
        ->add_option_function<std::string>(
            "--delimiter",
            [&form](const std::string &text) {
                // Left unread, because the check has accepted the same text by now.
                std::string message;
                wbrconv::parseCsvDelimiter(text, form.delimiter, message);
            },
            scope +
                "the field delimiter, such as ; or \\t for a tab (default ,); a field that "
                "holds it is quoted")
        ->type_name("CHAR")
        ->check(
            [](const std::string &text) {
                // A scratch result, as a check may only judge. An empty string returned to CLI11
                // means accepted, and a non-empty one is the error that the user sees.
                char delimiter;
                std::string message;
                return wbrconv::parseCsvDelimiter(text, delimiter, message) ? std::string()
                                                                            : message;
            },
            "CHAR");
    command->add_flag("--bom", form.bom,
                      scope +
                          "begin with the UTF-8 byte-order mark, for spreadsheets that need "
                          "it to read UTF-8");
    command->add_flag("--lf", form.lf, scope + "end lines with LF (default CRLF)");
    command->add_flag("--values", form.values,
                      scope +
                          "each cell's stored value instead of its shown text: numbers in "
                          "full, dates and times in ISO 8601");
}

// The first argument that neither is an option of wbr itself nor gives one
// its value, when it names no command; empty otherwise.
std::string unknownCommand(const CLI::App &app, const std::vector<std::string> &arguments) {
    // Walks the arguments as the parser would, stepping over general options and their values.
    // With "--memory-limit 32M shets book.wb1" the option takes 32M with it, the word is "shets",
    // and since no subcommand has that name it is returned.
    std::string word;
    for (std::size_t i = 1; i < arguments.size() && word.empty(); ++i) {
        const std::string &argument = arguments[i];
        // What follows "--" is no option even when it begins with a dash, so the next argument is
        // the word, if there is one.
        if (argument == "--") {
            if (i + 1 < arguments.size()) word = arguments[i + 1];
            break;
        }
        // A lone "-" counts as a word and not as an option. An empty argument also ends the
        // search, but leaves the word empty, which the caller takes as nothing to report, so the
        // parser deals with it.
        if (argument.size() < 2 || argument[0] != '-') {
            word = argument;
            break;
        }
        // Without an equals sign this is npos, and the substr below keeps the whole argument;
        // "--module=x" is looked up as "--module".
        const std::size_t equals = argument.find('=');
        const CLI::Option *option = app.get_option_no_throw(argument.substr(0, equals));
        // Steps over the next argument when the option needs a value that was not joined with "=".
        // A flag expects no items, so after --strict the next argument is looked at as usual. An
        // option that app does not know gives null and is passed over alone.
        if (option && equals == std::string::npos && option->get_items_expected_min() > 0) ++i;
    }
    // The empty filter gives all the subcommands, where a call without an argument would give just
    // the parsed ones. The hidden commands are among them and so count as known.
    for (const CLI::App *sub : app.get_subcommands({}))
        if (sub->get_name() == word) return {};
    return word;
}

// The commands that --help lists, for a message.
std::string commandNames(const CLI::App &app) {
    // A hidden command has an empty group, which main sets for convert-worker and manual-page, and
    // is left out. The separator goes before each name but the first: "sheets, identify, report".
    std::string names;
    for (const CLI::App *sub : app.get_subcommands({}))
        if (!sub->get_group().empty()) names += (names.empty() ? "" : ", ") + sub->get_name();
    return names;
}

}  // namespace

// Declares the options of every command, looks for a mistyped command name, parses, refuses
// combinations that the parser's own rules do not cover, and then runs the one command given. The
// order matters: the declarations must be complete before the arguments are looked at, and the
// limits must be set before a command runs. Wrong usage returns 2, a failed load or a lack of
// memory 1, and otherwise the command's own result is the exit status.
int main(int argc, char **argv) {
    // The name is fixed as "wbr", so the help does not change with the path by which the program
    // was started.
    CLI::App app(
        "Lists the sheets of Quattro Pro workbooks (.wb1, .wb2, .wb3) and converts them "
        "to CSV, JSON Lines, HTML, Markdown, XLSX or ODS.",
        "wbr");
    // The two literals are joined by the compiler, so WBR_VERSION must be defined as a string
    // literal.
    app.set_version_flag("-V,--version", "wbr " WBR_VERSION);
    app.footer(kFooter);
    // Exactly one command is required. The dispatch at the end relies on this when it takes html
    // as the one that is left.
    app.require_subcommand(1);
    // Lets the general options stand after the command as well, as in "wbr csv --strict book.wb1":
    // what a subcommand does not know is offered to app. Subcommands copy this setting when they
    // are added, so it must be set before the first of them; the same goes for the Windows option
    // style below.
    app.fallthrough();
    // Options are -x and --name everywhere: "/path" is a file, also on Windows.
    app.allow_windows_style_options(false);

    std::string modulePath;  // empty: the linked reader core
    // Only a starting value: WBR_OLE_LIBRARY replaces it, and --ole-library on the command line
    // wins over both.
    std::string oleLibraryPath = wbrcli::defaultOleLibraryPath();
    // default_str changes what the help shows and not the variable, so modulePath stays empty
    // unless the option or WBR_MODULE sets it.
    app.add_option("--module", modulePath, "a reader module plugin to read through instead")
        ->type_name("PATH")
        ->envname("WBR_MODULE")
        ->default_str("the reader core built into wbr");
    app.add_option("--ole-library", oleLibraryPath, "the compound-file helper for .wb3 files")
        ->type_name("PATH")
        ->envname("WBR_OLE_LIBRARY")
        ->default_str(wbrcli::defaultOleLibraryDescription());

    // Kept as text: it is checked during parsing, turned into bytes after it, and handed to the
    // workers of convert just as it was given.
    std::string memoryLimit = "64M";
    app.add_option("--memory-limit", memoryLimit,
                   "most memory the reader may hold per workbook (K, M, G; 0: no limit)")
        ->type_name("SIZE")
        ->envname("WBR_MEMORY_LIMIT")
        ->capture_default_str()
        ->check(
            [](const std::string &text) {
                std::size_t bytes = 0;
                return wbrconv::parseByteSize(text, bytes)
                           ? std::string()
                           : "not a size such as 64M, 512K or 1G: " + text;
            },
            "SIZE");

    // Shared by the two limits below. Because a bad size is refused here as a usage error, the
    // later calls of parseByteSize can leave their results unread.
    auto sizeCheck = [](const std::string &text) {
        std::size_t bytes = 0;
        return wbrconv::parseByteSize(text, bytes) ? std::string()
                                                   : "not a size such as 64M, 512K or 1G: " + text;
    };
    std::string outputLimit = "64M";
    app.add_option("--output-limit", outputLimit,
                   "most output per workbook: this plus 256 bytes per byte of the workbook "
                   "(K, M, G; 0: no limit)")
        ->type_name("SIZE")
        ->envname("WBR_OUTPUT_LIMIT")
        ->capture_default_str()
        ->check(sizeCheck, "SIZE");
    std::string gridLimit = "128M";
    app.add_option("--grid-limit", gridLimit,
                   "most memory the csv, md and html writers may hold for a sheet's texts "
                   "(K, M, G; 0: no limit)")
        ->type_name("SIZE")
        ->envname("WBR_GRID_LIMIT")
        ->capture_default_str()
        ->check(sizeCheck, "SIZE");
    bool strict = false;
    app.add_flag("--strict", strict,
                 "refuse a workbook whose records end without their end-of-file record (by "
                 "default its whole records are read, with a warning)");

    // From here on each command binds its options to variables of main. CLI11 keeps references to
    // them and fills them during app.parse, so they must stay in scope until the dispatch at the
    // end has read them.
    std::vector<std::string> sheetFiles;
    CLI::App *sheets = app.add_subcommand("sheets", "list each sheet's name and offset");
    sheets->add_option("FILE", sheetFiles, "workbook files")->required()->type_name("FILE...");

    std::vector<std::string> identifyFiles;
    bool identifyJson = false;
    CLI::App *identify =
        app.add_subcommand("identify", "what each file is, from its bytes: kind, version, PRONOM");
    identify->add_option("FILE", identifyFiles, "files")->required()->type_name("FILE...");
    identify->add_flag("--json", identifyJson, "a JSON object per line");

    std::vector<std::string> reportFiles;
    std::string reportOutput;
    CLI::App *report = app.add_subcommand("report", "the ingest report: a JSON line per workbook");
    report
        ->add_option("FILE", reportFiles,
                     "workbook files; \"-\" for standard input (its line's file is then \"-\")")
        ->required()
        ->type_name("FILE...");
    report->add_option("-o,--output", reportOutput, "the JSON Lines file to write")
        ->type_name("OUT");

    wbrcli::CsvOptions csvOptions;
    CLI::App *csv = app.add_subcommand("csv", "one sheet's display texts as CSV");
    csv->add_option("FILE", csvOptions.file, "the workbook")->required()->type_name("FILE");
    // This pointer and csvOutput are kept so that --all can name them in its exclusions below.
    CLI::Option *sheetOption =
        csv->add_option(
               "--sheet", csvOptions.sheet,
               "the sheet by name or 1-based number (an exact name first, then a number, then a "
               "name ignoring case); the first sheet by default")
            ->type_name("NAME|NUMBER");
    CLI::Option *csvOutput =
        csv->add_option("-o,--output", csvOptions.output, "the CSV file to write")
            ->type_name("OUT");
    // Writes many files, so a single sheet or a single output file makes no sense beside it; the
    // parser refuses either together with --all.
    csv->add_option("--all", csvOptions.allDir,
                    "write every sheet into this folder, one file each named after its sheet")
        ->type_name("DIR")
        ->excludes(sheetOption)
        ->excludes(csvOutput);
    addCsvFormOptions(csv, csvOptions.form, "");

    const char *sheetsHelp =
        "a sheet by name or 1-based number, as for csv; repeat it for several, written in the "
        "order given; every sheet by default";

    wbrcli::WriterOptions jsonOptions;
    CLI::App *json = app.add_subcommand("json", "every element of every sheet as JSON Lines");
    json->add_option("FILE", jsonOptions.file, "the workbook")->required()->type_name("FILE");
    // The option can be repeated, and without allow_extra_args(false) one --sheet would go on
    // taking the words after it. With it, "--sheet Totals book.wb1" takes Totals alone and leaves
    // book.wb1 to be the FILE.
    json->add_option("--sheet", jsonOptions.sheets, sheetsHelp)
        ->type_name("NAME|NUMBER")
        ->allow_extra_args(false);
    json->add_option("-o,--output", jsonOptions.output, "the JSON Lines file to write")
        ->type_name("OUT");
    json->add_flag("--full", jsonOptions.full,
                   "every field on every cell's line, instead of each style once on a style line");

    wbrcli::WriterOptions htmlOptions;
    CLI::App *html = app.add_subcommand("html", "every sheet on one self-contained HTML page");
    html->add_option("FILE", htmlOptions.file, "the workbook")->required()->type_name("FILE");
    html->add_option("--sheet", htmlOptions.sheets, sheetsHelp)
        ->type_name("NAME|NUMBER")
        ->allow_extra_args(false);
    html->add_option("-o,--output", htmlOptions.output, "the HTML file to write")->type_name("OUT");

    wbrcli::WriterOptions mdOptions;
    CLI::App *md = app.add_subcommand("md", "every sheet as a Markdown heading and table");
    md->add_option("FILE", mdOptions.file, "the workbook")->required()->type_name("FILE");
    md->add_option("--sheet", mdOptions.sheets, sheetsHelp)
        ->type_name("NAME|NUMBER")
        ->allow_extra_args(false);
    md->add_option("-o,--output", mdOptions.output, "the Markdown file to write")->type_name("OUT");
    // Stored as typed and turned into its opposite in mdOptions.regions after parsing, so that
    // leaving the flag out means regions are on.
    bool noRegions = false;
    md->add_flag("--no-regions", noRegions,
                 "one table a sheet from A1, row 1 its header, instead of a table for each block "
                 "of cells");

    wbrcli::SpreadsheetOptions xlsxOptions, odsOptions;
    CLI::App *xlsx = app.add_subcommand(
        "xlsx", "every sheet as an XLSX workbook: values, number formats, looks and layout");
    CLI::App *ods = app.add_subcommand(
        "ods", "every sheet as an ODS spreadsheet: values, shown texts, looks and layout");
    // The two commands take the same options, so one loop declares them. The tuples hold pointers
    // to the option objects: with copies the parser would be writing into objects that are gone
    // once the loop ends.
    for (auto [sub, options, what] : {std::tuple{xlsx, &xlsxOptions, "the XLSX file to write"},
                                      std::tuple{ods, &odsOptions, "the ODS file to write"}}) {
        sub->add_option("FILE", options->file, "the workbook")->required()->type_name("FILE");
        sub->add_option("--sheet", options->sheets, sheetsHelp)
            ->type_name("NAME|NUMBER")
            ->allow_extra_args(false);
        sub->add_option("-o,--output", options->output, what)->type_name("OUT");
        sub->add_option("--fallbacks", options->fallbacksFile,
                        "list every cell kept under the nearest format, every changed sheet "
                        "name and every moved date in this file, as JSON lines")
            ->type_name("FILE");
    }
    ods->add_flag("--read-only", odsOptions.readOnly,
                  "mark the spreadsheet to be opened read-only (LoadReadonly)");

    wbrcli::ConvertOptions convertOptions;
    // Empty means that --to was not given, which is not the same as "--to md": the checks after
    // parsing refuse options only against a format that was named, so "--ragged" alone passes
    // while "--to md --ragged" is refused.
    std::string convertFormat;
    CLI::App *convert = app.add_subcommand(
        "convert", "workbooks and folders of workbooks into a folder, in parallel; or one file");
    convert->add_option("INPUT", convertOptions.inputs, "workbook files and folders")
        ->required()
        ->type_name("INPUT...");
    convert
        ->add_option("-o,--output", convertOptions.output,
                     "the output folder; or, for one workbook, the file to write")
        ->required()
        ->type_name("OUT");
    // Lets just these six names through, so the messages below can print the text as it is and
    // formatNamed gets a name from this list. A new format has to be added here as well.
    convert
        ->add_option("--to", convertFormat,
                     "the format: csv, json, html, md, xlsx or ods (default md)")
        ->check(CLI::IsMember({"csv", "json", "html", "md", "xlsx", "ods"}))
        ->type_name("FORMAT");
    convert
        ->add_option("-j,--jobs", convertOptions.jobs,
                     "workbooks converted at once, each in its own process (default: one per "
                     "processor)")
        ->check(CLI::Range(1, 4096))
        ->type_name("N");
    convert
        ->add_option("--worker-timeout", convertOptions.workerTimeoutSeconds,
                     "seconds a worker may take for a workbook, and as many again for each MiB "
                     "of it, before it is stopped and the workbook reported")
        ->envname("WBR_WORKER_TIMEOUT")
        ->capture_default_str()
        ->check(CLI::Range(1, 1000000))
        ->type_name("SECONDS");
    convert->add_flag("-q,--quiet", convertOptions.quiet, "no progress line and no summary");
    convert->add_flag("-u,--update", convertOptions.update,
                      "skip workbooks whose output is there and not older than they are");
    // The same options as for csv; the prefix marks them in convert's help as having an effect on
    // one format.
    addCsvFormOptions(convert, convertOptions.csv, "csv: ");
    bool convertNoRegions = false;
    convert->add_flag("--no-regions", convertNoRegions,
                      "md: one table a sheet from A1, row 1 its header, instead of a table for "
                      "each block of cells");
    convert
        ->add_option("--report", convertOptions.reportFile,
                     "write the ingest report of the batch, a JSON line per workbook, to FILE")
        ->type_name("FILE");
    convert
        ->add_option("--fallbacks", convertOptions.fallbacksFile,
                     "xlsx, ods: list every workbook's fallbacks in FILE as JSON lines, in the "
                     "batch's order, each naming its workbook")
        ->type_name("FILE");

    // The batch converter's worker processes: requests on standard input.
    CLI::App *convertWorker = app.add_subcommand("convert-worker", "");
    // An empty group hides the command from the help and from commandNames, while the parser still
    // accepts it.
    convertWorker->group("");

    // The manual page, made at build time from the texts of --help.
    CLI::App *manualPage = app.add_subcommand("manual-page", "");
    manualPage->group("");

    // Each subcommand's --help tells what it writes, not the general text.
    for (CLI::App *sub : app.get_subcommands({}))
        sub->footer(wbrcli::subcommandFooter(sub->get_name()));

    // From here on these strings stand in for argv. Element 0 is the program's name, which
    // unknownCommand skips and app.parse expects.
    std::vector<std::string> arguments = wbrcli::prepareProgram(argc, argv);
    // Done before parsing, so that a mistyped command is answered with its name and the list of
    // commands instead of the parser's own error.
    if (const std::string word = unknownCommand(app, arguments); !word.empty()) {
        std::fprintf(stderr,
                     "wbr: unknown command %s (the commands: %s)\nRun with --help for more "
                     "information.\n",
                     wbrconv::terminalSafe(word).c_str(), commandNames(app).c_str());
        return 2;
    }
    // app.parse takes a count and an array of char pointers. These point into the strings of
    // arguments, which must not be changed or moved before parsing is over.
    std::vector<char *> pointers;
    for (std::string &argument : arguments) pointers.push_back(argument.data());
    try {
        app.parse(static_cast<int>(pointers.size()), pointers.data());
    } catch (const CLI::ParseError &e) {
        // Help and version go out as they are; errors repeat what was typed,
        // so they reach the terminal made safe, line by line.
        std::ostringstream out, err;
        // CLI11 throws for --help and --version too, with code 0. exit() writes the text to one of
        // the two streams and returns the code.
        const int code = app.exit(e, out, err);
        std::fputs(out.str().c_str(), stdout);
        std::istringstream lines(err.str());
        for (std::string line; std::getline(lines, line);)
            std::fprintf(stderr, "%s\n", wbrconv::terminalSafe(line).c_str());
        // The parser has a different code for each kind of error; all of them become the 2 that
        // the help promises for wrong usage.
        return code == 0 ? 0 : 2;
    }
    mdOptions.regions = !noRegions;
    convertOptions.markdownRegions = !convertNoRegions;
    // The parser can exclude one option by another but not by another's value, so this is tested
    // by hand. "--to csv --no-regions" ends here; "--no-regions" alone or with "--to md" goes on.
    if (convert->parsed() && convertNoRegions && !convertFormat.empty() && convertFormat != "md") {
        std::fprintf(stderr,
                     "wbr convert: --no-regions shapes md, not %s\nRun with --help for more "
                     "information.\n",
                     convertFormat.c_str());
        return 2;
    }
    // Compares with a fresh CsvForm instead of asking each option whether it was given, so an
    // option that merely repeats its default leaves the two equal and passes. A field added to
    // CsvForm must take part in its comparison to be noticed here.
    if (convert->parsed() && !convertFormat.empty() && convertFormat != "csv" &&
        !(convertOptions.csv == wbrconv::CsvForm())) {
        std::fprintf(stderr,
                     "wbr convert: --ragged, --delimiter, --bom, --lf and --values shape csv, "
                     "not "
                     "%s\nRun with --help for more information.\n",
                     convertFormat.c_str());
        return 2;
    }
    // Comes before the reader is loaded, since the page is made from the texts in app and needs
    // neither a module nor the helper.
    if (manualPage->parsed()) {
        std::fputs(wbrcli::manualPage(app, WBR_VERSION).c_str(), stdout);
        // fputs may leave text in the buffer, so a write that fails, as on a full disk, may show
        // only when it is flushed.
        return std::fflush(stdout) == 0 ? 0 : 1;
    }

    // Running out of memory outside the reader (in a writer's buffers) ends
    // the run here, after every output file has been dropped on the way.
    try {
        wbrconv::WorkbookAccess access;
        std::string error;
        if (!access.load(modulePath, oleLibraryPath, error)) {
            wbrconv::printError(error + wbrcli::kModuleHint);
            return 1;
        }
        // The check on the option has accepted the text, so the result is not tested. K, M and G
        // are powers of 1024: 64M gives 67108864 bytes.
        std::size_t limit = 0;
        wbrconv::parseByteSize(memoryLimit, limit);
        access.setMemoryLimit(limit);
        wbrconv::WriterLimits writerLimits;
        std::size_t bytes = 0;
        wbrconv::parseByteSize(outputLimit, bytes);
        // The part of the output limit that does not depend on the input. By the option's help 256
        // bytes per byte of the workbook come on top, so with 64M a workbook of 1 MiB may give 64
        // + 256 = 320 MiB of output.
        writerLimits.outputFloor = bytes;
        wbrconv::parseByteSize(gridLimit, bytes);
        writerLimits.gridBytes = bytes;
        // Set through a free function and not passed to the commands, so it has to come before the
        // first of them is called.
        wbrconv::setWriterLimits(writerLimits);
        access.setStrict(strict);
        // One command was parsed and manual-page has returned above, so at most one of these tests
        // holds, and each branch ends the program with its command's result.
        if (sheets->parsed()) return wbrcli::runSheets(access, sheetFiles);
        if (identify->parsed()) return wbrcli::runIdentify(access, identifyFiles, identifyJson);
        if (report->parsed())
            return wbrcli::runReport(access, reportFiles, reportOutput, WBR_VERSION);
        if (csv->parsed()) return wbrcli::runCsv(access, csvOptions);
        if (json->parsed()) return wbrcli::runJson(access, jsonOptions);
        if (md->parsed()) return wbrcli::runMarkdown(access, mdOptions);
        if (xlsx->parsed()) return wbrcli::runXlsx(access, xlsxOptions);
        if (ods->parsed()) return wbrcli::runOds(access, odsOptions);
        if (convertWorker->parsed()) return wbrcli::serveConversions(access, WBR_VERSION);
        if (convert->parsed()) {
            // Without --to the format is left as ConvertOptions has it.
            if (!convertFormat.empty()) convertOptions.format = wbrconv::formatNamed(convertFormat);
            // Each worker is its own process and knows nothing of this one's settings, so they go
            // along as arguments, which also win over the environment. The helper's path is the
            // one that access holds, while the sizes go as text. A new general option that affects
            // conversion must be added here, or the workers would run without it.
            convertOptions.workerArguments = {"--ole-library",  access.oleLibraryPath(),
                                              "--memory-limit", memoryLimit,
                                              "--output-limit", outputLimit,
                                              "--grid-limit",   gridLimit};
            // An empty path stands for the linked reader core, for which no --module is passed on.
            if (!access.modulePath().empty()) {
                convertOptions.workerArguments.push_back("--module");
                convertOptions.workerArguments.push_back(access.modulePath());
            }
            if (strict) convertOptions.workerArguments.push_back("--strict");
            convertOptions.toolVersion = WBR_VERSION;
            return wbrcli::runConvert(access, convertOptions);
        }
        // The one command not tested above is html.
        return wbrcli::runHtml(access, htmlOptions);
    } catch (const std::bad_alloc &) {
        // A fixed text, since putting a message together could need the memory that has just run
        // out.
        std::fputs("wbr: out of memory\n", stderr);
        return 1;
    }
}
