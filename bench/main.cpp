// wbr-bench: cells per second and peak memory of the reader module alone and
// of the wbr tool, over generated workbooks of a given number of cells.
#include <sched.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_workbooks.h"
#include "bench/child_run.h"
#include "bench/floor_walk.h"
#include "bench/module_run.h"
#include "bench/summary.h"
#include "hostkit/reader_module.h"

namespace {

namespace fs = std::filesystem;
using bench::BenchWorkbook;
using bench::WorkbookMix;

// Where --summary finds its other programs in this build tree.
bench::SummaryOptions summaryDefaults() {
    // The WBR_ macros are fixed when the program is built, so these paths point into one build and
    // source tree. Each can be replaced on the command line, since main binds the table's fields
    // to options of their own.
    bench::SummaryOptions defaults;
    defaults.capi = WBR_BENCH_CAPI_PATH;
    // The macro must expand to a string literal, because the path is formed by joining adjacent
    // literals at compile time.
    defaults.pythonRates = WBR_BENCH_SOURCE_DIR "/python_rates.py";
    defaults.batchRates = WBR_BENCH_SOURCE_DIR "/batch_rates.py";
    defaults.pythonPath = WBR_BENCH_PYTHON_DIR;
    return defaults;
}

// Settings as the command line leaves them. The initial values here are the defaults; main binds
// the fields to CLI11 options, which overwrite the ones given. After parsing, the measuring
// functions take the struct by const reference and only read it.
struct Options {
    std::vector<std::size_t> cells{100000, 1000000};
    int runs = 5;
    int cliRuns = 3;
    // An empty path means that wbr was not built: main then skips the tool half, and refuses
    // --summary.
    std::string wbr = WBR_CLI_PATH;
    std::string helper = WBR_BENCH_MEASURE_PATH;
    std::string floor = WBR_BENCH_FLOOR_PATH;
    std::string xlsxFloor = WBR_BENCH_XLSX_FLOOR_PATH;
    // Each entry is one command line without the file name. wordsOf splits it at spaces and
    // measureTools puts the file after the first word, so "json --full" runs as json FILE --full.
    std::vector<std::string> commands{"csv", "json", "json --full", "html"};
    std::string beforeWbr;
    std::string beforeModule;
    // Used only when beforeWbr is set.
    std::vector<std::string> beforeCommands{"csv", "json", "html"};
    bool noCli = false;
    // When empty, main makes a temporary folder and removes it at the end; a folder given here is
    // left in place.
    std::string workDir;
    bool keepFiles = false;
    std::size_t samples = 0;
    // A negative number means no pinning; CPU 0 is a valid choice, so the tests are for >= 0.
    int cpu = -1;
    std::string mix = "all";
    bool byFamily = false;
    std::string order = "rows";
    bool digest = false;
    bool summary = false;
    // --summary's own settings; the shared ones are copied in from above.
    bench::SummaryOptions table = summaryDefaults();
};

// The module's aims in cells per second, one core.
double aimFor(WorkbookMix mix) { return mix == WorkbookMix::Typical ? 10.0e6 : 8.0e6; }

// Takes the first "model name" line of /proc/cpuinfo, as the cores normally repeat it. Gives
// "unknown" when the file cannot be read or has no such line, as on some non-x86 machines.
std::string cpuModel() {
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string line;
    while (std::getline(cpuinfo, line))
        if (line.rfind("model name", 0) == 0) {
            const auto colon = line.find(':');
            // Skips the colon and the space after it: in "model name\t: X" the colon is at index
            // 11 and the name starts at 13.
            return colon == std::string::npos ? line : line.substr(colon + 2);
        }
    return "unknown";
}

// Process id 0 means the caller. Child processes inherit the CPU mask, so pinning before any of
// them starts also places the helper and the tools it runs on this CPU.
bool pinTo(int cpu) {
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    return sched_setaffinity(0, sizeof set, &set) == 0;
}

// 1000000 cells in 0.125 s give "8.00 M/s". A time of zero gives 0.00 instead of a division by
// zero.
std::string megaPerSecond(double cells, double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f M/s", seconds > 0 ? cells / seconds / 1e6 : 0.0);
    return text;
}

std::string kibText(double bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f KiB", bytes / 1024.0);
    return text;
}

// The floor in this process: best of several walks of the workbook's bytes.
double floorSeconds(const BenchWorkbook &book, int runs) {
    // Starts above any real time, so the first walk always replaces it. This relies on runs being
    // at least 1, which the check on --runs ensures.
    double best = 1e300;
    for (int run = 0; run < runs; ++run) best = std::min(best, bench::floorWalkSeconds(book.bytes));
    return best;
}

// Splits at spaces only, with no quoting. The end > at test drops the empty words that repeated
// spaces would give. For "json --full", the first pass takes 0 to 4, the second 5 to 11, and at
// becomes 12, which ends the loop.
std::vector<std::string> wordsOf(const std::string &command) {
    std::vector<std::string> words;
    std::size_t at = 0;
    while (at < command.size()) {
        std::size_t end = command.find(' ', at);
        if (end == std::string::npos) end = command.size();
        if (end > at) words.push_back(command.substr(at, end - at));
        at = end + 1;
    }
    return words;
}

// The best of several reads through a module's table (null: the linked one).
bench::ModuleRun bestRead(const BenchWorkbook &book, int runs, std::size_t samples,
                          const SheetReaderInterface *module) {
    // Keeps the whole record of the fastest read, so its cell count, pool peak and leaked blocks
    // come from the same run as its time.
    bench::ModuleRun best;
    best.seconds = 1e300;
    for (int run = 0; run < runs; ++run) {
        // Only the first read collects sample texts: copying them happens inside the timed part,
        // and the other reads should not pay for it.
        bench::ModuleRun now =
            bench::readFirstSheet(book.bytes, run == 0 ? samples : 0, false, module);
        // One failed read fails the whole measurement; its record, with the error text, is
        // returned in place of the best so far.
        if (!now.ok) return now;
        if (run == 0) best.firstTexts = now.firstTexts;
        if (now.seconds < best.seconds) {
            // The texts exist only in the first run's record, so they are set aside while a faster
            // run replaces the rest, then put back.
            std::vector<std::string> texts = std::move(best.firstTexts);
            best = std::move(now);
            best.firstTexts = std::move(texts);
        }
    }
    return best;
}

// Prints one row for a module. With judge false the aim column stays blank, as for the earlier
// module and the one-family workbooks. The pool peak is memory taken from the host pool, not the
// resident size of the process.
void printModuleRow(const BenchWorkbook &book, const bench::ModuleRun &best, double floor,
                    const char *label, bool judge) {
    // Unrounded, so the verdict does not depend on the two decimals printed. 1000000 cells in 0.11
    // s are about 9.09 million a second, which meets the 8 million aim of the format mix but
    // misses the 10 million of the typical one.
    const double rate = static_cast<double>(best.cells) / best.seconds;
    std::printf(
        "  %-26s %-7s %8zu cells  %8.4f s  %10s  %5.2fx floor (%.4f s)  pool peak %11s  %s%s\n",
        book.name.c_str(), label, best.cells, best.seconds,
        megaPerSecond(best.cells, best.seconds).c_str(), best.seconds / floor, floor,
        kibText(static_cast<double>(best.peakPoolBytes)).c_str(),
        !judge                     ? ""
        : rate >= aimFor(book.mix) ? "aim met"
                                   : "AIM MISSED",
        best.leakedBlocks ? "  LEAK" : "");
}

// Module alone: best of several reads (and as many through an earlier module,
// when one was given); returns false when a read failed or the cell count is
// not the one the workbook was built with.
bool measureModule(const BenchWorkbook &book, const Options &options, bool showSamples,
                   const SheetReaderInterface *before, bool judge = true) {
    // The sample texts are printed for one workbook of each mix only; the caller chooses which
    // through showSamples.
    const std::size_t samples = showSamples ? options.samples : 0;
    bench::ModuleRun best = bestRead(book, options.runs, samples, nullptr);
    if (!best.ok) {
        std::printf("  %-24s %s\n", book.name.c_str(), best.error.c_str());
        return false;
    }
    if (samples) {
        const std::vector<std::string> columns = bench::columnDescriptions(book.mix);
        // The descriptions repeat for every row of cells, so the index wraps: the first text after
        // a full set of columns takes the first description again.
        for (std::size_t i = 0; i < best.firstTexts.size(); ++i)
            std::printf("    cell %zu (%s): \"%s\"\n", i + 1, columns[i % columns.size()].c_str(),
                        best.firstTexts[i].c_str());
    }
    // The same floor divides both the earlier module's row and the current one's, which keeps the
    // two ratios comparable.
    const double floor = floorSeconds(book, options.runs);
    bool sound = true;
    if (before) {
        // A failure of the earlier module makes the result unsound but does not stop the current
        // module's row from being printed.
        bench::ModuleRun earlier = bestRead(book, options.runs, 0, before);
        if (!earlier.ok) {
            std::printf("  %-24s before: %s\n", book.name.c_str(), earlier.error.c_str());
            sound = false;
        } else {
            printModuleRow(book, earlier, floor, "before", false);
        }
    }
    printModuleRow(book, best, floor, "", judge);
    // A reader that drops or adds cells would otherwise show a rate for different work, so the
    // count is compared with the one the workbook was built with.
    if (best.cells != book.cells) {
        std::printf("    expected %zu cells, the module gave %zu\n", book.cells, best.cells);
        sound = false;
    }
    if (best.textless) std::printf("    %zu cells without display text\n", best.textless);
    // The digest comes from a separate read, so that the cost of hashing stays out of the times
    // printed above.
    if (options.digest) {
        const uint64_t digest = bench::readFirstSheet(book.bytes, 0, true).digest;
        std::printf("    element stream digest %016llx\n", static_cast<unsigned long long>(digest));
        // The earlier module must give the same stream, byte for byte.
        if (before) {
            const uint64_t earlier = bench::readFirstSheet(book.bytes, 0, true, before).digest;
            std::printf("    element stream digest %016llx before: %s\n",
                        static_cast<unsigned long long>(earlier),
                        earlier == digest ? "the same" : "DIFFERENT");
            if (earlier != digest) sound = false;
        }
    }
    // Counted after the reader was destroyed, when the module should hold nothing from the host
    // pool any more.
    if (best.leakedBlocks) {
        std::printf("    %zu pool blocks still live after destroyReader\n", best.leakedBlocks);
        sound = false;
    }
    return sound;
}

// A program run through the measuring helper: best wall time and highest
// peak RSS over several runs, and the bytes it writes (one more run).
struct ToolFigures {
    // True only when every timed run and the sizing run succeeded. Callers test it before using
    // the other fields, since after a failure seconds may still hold its huge starting value.
    bool ok = false;
    double seconds = 0;
    long maxRssKiB = 0;
    std::size_t outputBytes = 0;
};

// Runs the program options.cliRuns times for time and memory, with no output file named, then once
// more into outputFile just to learn the size. The last run's time is not counted, so writing to a
// disk does not affect the figures. Time and memory are kept apart: the lowest time and the
// highest peak may come from different runs.
ToolFigures runTool(const Options &options, const std::string &program,
                    const std::vector<std::string> &arguments, const fs::path &outputFile,
                    const std::string &label) {
    ToolFigures figures;
    figures.seconds = 1e300;
    for (int run = 0; run < options.cliRuns; ++run) {
        bench::ChildRun now = bench::runChild(options.helper, program, arguments);
        // The first failure ends the measurement with ok still false, after saying why under the
        // label.
        if (!now.ok) {
            std::printf("  %-24s %s\n", label.c_str(), now.error.c_str());
            return figures;
        }
        figures.seconds = std::min(figures.seconds, now.seconds);
        figures.maxRssKiB = std::max(figures.maxRssKiB, now.maxRssKiB);
    }
    bench::ChildRun sized = bench::runChild(options.helper, program, arguments, outputFile);
    std::error_code failure;
    if (sized.ok)
        figures.outputBytes = static_cast<std::size_t>(fs::file_size(outputFile, failure));
    // The same output path serves one command after another, so each result is deleted as soon as
    // its size is known.
    fs::remove(outputFile, failure);
    figures.ok = sized.ok;
    return figures;
}

// Prints one row in two parts, ended by a single line break. A cells value of 0 marks the baseline
// workbook: its rate shows as "-" and the figures per cell and the aims are left out.
void printTool(const std::string &what, const std::string &label, std::size_t cells,
               const ToolFigures &figures, double floorSeconds) {
    std::printf(
        "  %-12s %-24s %8zu cells  %8.4f s  %10s  %6.2fx floor  max RSS %8ld KiB"
        "  %7.1f MiB out",
        what.c_str(), label.c_str(), cells, figures.seconds,
        cells ? megaPerSecond(static_cast<double>(cells), figures.seconds).c_str() : "-",
        floorSeconds > 0 ? figures.seconds / floorSeconds : 0.0, figures.maxRssKiB,
        static_cast<double>(figures.outputBytes) / (1024.0 * 1024.0));
    if (cells) {
        const double outPerCell =
            static_cast<double>(figures.outputBytes) / static_cast<double>(cells);
        // The peak covers the whole process, so the figure per cell includes the fixed cost of
        // starting the program, which weighs more the smaller the workbook is.
        const double rssBytes = static_cast<double>(figures.maxRssKiB) * 1024.0;
        std::printf("  %6.1f B/cell out  %5.1f B/cell RSS", outPerCell,
                    rssBytes / static_cast<double>(cells));
        // The aims: csv within 2x the floor in 32 bytes a cell and a few MB;
        // lean JSON within 6x in 100 bytes a cell; html under 48 MB.
        const double ratio = floorSeconds > 0 ? figures.seconds / floorSeconds : 0;
        const double fewMiB = 8.0 * 1024 * 1024;
        // Three states: -1 when no aim applies, 0 when missed, 1 when met. The names are compared
        // whole, so rows such as "json --full" or "csv before" get no verdict.
        int met = -1;
        // At 1000000 cells the memory limit for csv is 32000000 + 8388608 = 40388608 bytes, or
        // 39442 KiB, and the time limit is twice the floor's.
        if (what == "csv")
            met = ratio <= 2.0 && rssBytes <= 32.0 * static_cast<double>(cells) + fewMiB;
        else if (what == "json")
            met = ratio <= 6.0 && outPerCell <= 100.0;
        else if (what == "html")
            met = rssBytes < 48.0 * 1024 * 1024;
        // Workbooks under 100000 cells get their figures but no verdict.
        if (met >= 0 && cells >= 100000) std::printf("  %s", met ? "aim met" : "AIM MISSED");
    }
    std::printf("\n");
}

// wbr xlsx against the XLSX floor (libxlsxwriter alone), wbr ods against wbr
// csv, and Gnumeric's ssconvert writing XLSX from the same file's CSV for
// scale, all in this run; when xlsx or ods is among the commands.
void measureSpreadsheets(const Options &options, const fs::path &file, std::size_t cells,
                         const std::string &label, double floorSeconds) {
    // Looks for the exact entry, so a command with further words, such as "xlsx" followed by an
    // option, does not count.
    auto has = [&](const char *what) {
        return std::find(options.commands.begin(), options.commands.end(), what) !=
               options.commands.end();
    };
    if (!has("xlsx") && !has("ods")) return;
    const fs::path out = file.string() + ".out";
    auto time = [&](const std::string &program, const std::vector<std::string> &arguments) {
        return runTool(options, program, arguments, out, label);
    };
    // The programs compared run round after round, so that they share the
    // machine's ups and downs.
    std::vector<bench::Invocation> invocations{{options.wbr, {"csv", file.string()}},
                                               {options.xlsxFloor, {file.string()}}};
    // The positions in this list matter: 0 is wbr csv, 1 is the XLSX floor, and the writers asked
    // for follow from 2 in this order. The results below are looked up by the same positions.
    for (const char *road : {"xlsx", "ods"})
        if (has(road)) invocations.push_back({options.wbr, {road, file.string()}});
    const std::vector<bench::BestRun> best =
        bench::bestOfRounds(options.helper, invocations, options.cliRuns);
    // Turns one result into the form printTool takes and prints the error if that program failed.
    // The output size stays 0 here, as the rounds do not measure it.
    auto figuresOf = [&](std::size_t i) {
        ToolFigures figures;
        figures.ok = best[i].ok;
        figures.seconds = best[i].seconds;
        figures.maxRssKiB = best[i].maxRssKiB;
        if (!best[i].ok) std::printf("  %-24s %s\n", label.c_str(), best[i].error.c_str());
        return figures;
    };
    figuresOf(0);  // wbr csv, the ODS ratio's base: says why it failed, if it did
    ToolFigures xlsxFloor = figuresOf(1);
    if (xlsxFloor.ok) {
        // The bytes it writes, from one more run.
        bench::ChildRun sized =
            bench::runChild(options.helper, options.xlsxFloor, {file.string()}, out);
        std::error_code failure;
        if (sized.ok) xlsxFloor.outputBytes = static_cast<std::size_t>(fs::file_size(out, failure));
        fs::remove(out, failure);
        printTool("xlsx floor", label, cells, xlsxFloor, floorSeconds);
    }
    // A writer's ratio to its base in this run, against its aim and the peak's.
    std::size_t next = 2;
    // Takes the next position from 2 upwards, so the calls must come in the order in which the
    // writers were added. With both asked for, xlsx is 2 and ods is 3; with ods alone, ods is 2.
    // The position is taken before the early return, so that a failed xlsx does not make ods read
    // its result.
    auto printRatio = [&](const char *road, std::size_t base, const char *baseName, double aim) {
        const std::size_t at = next++;
        const ToolFigures figures = figuresOf(at);
        if (!figures.ok || !best[base].ok) return;
        const double ratio = bench::roundRatio(best[at], best[base]);
        // The aim has two parts that must both hold: the ratio to the base, and a peak under 64
        // MiB (65536 KiB).
        std::printf("  %-12s %-24s %8.2fx %s, max RSS %ld KiB  %s\n", road, label.c_str(), ratio,
                    baseName, figures.maxRssKiB,
                    ratio <= aim && figures.maxRssKiB < 64 * 1024 ? "aim met" : "AIM MISSED");
    };
    if (has("xlsx")) printRatio("xlsx", 1, "the XLSX floor", 1.5);
    if (has("ods")) printRatio("ods", 0, "wbr csv", 4);
    // ssconvert, where Debian's gnumeric is installed, from wbr csv's CSV.
    const fs::path csvFile = file.string() + ".csv", xlsxFile = file.string() + ".ssconvert.xlsx";
    // The shell stops at the first part that fails, so without ssconvert no CSV is written and the
    // comparison is skipped. Making the CSV is preparation and is not timed.
    if (std::system(("command -v ssconvert >/dev/null 2>&1 && '" + options.wbr + "' csv '" +
                     file.string() + "' -o '" + csvFile.string() + "'")
                        .c_str()) == 0) {
        // ssconvert writes its workbook to the path in its second argument, not to standard
        // output, so only its time is used below.
        ToolFigures ss = time("/usr/bin/ssconvert", {csvFile.string(), xlsxFile.string()});
        if (ss.ok && xlsxFloor.ok)
            std::printf("  %-12s %-24s %8.2fx the XLSX floor (ssconvert, CSV to XLSX)\n",
                        "ssconvert", label.c_str(), ss.seconds / xlsxFloor.seconds);
        std::error_code ignored;
        fs::remove(csvFile, ignored);
        fs::remove(xlsxFile, ignored);
    }
}

// The floor and then each wbr command on one file, each as a ratio to the
// floor of this run.
bool measureTools(const Options &options, const fs::path &file, std::size_t cells,
                  const std::string &label) {
    const fs::path out = file.string() + ".out";
    // The floor comes first because its time divides every later row for this file. Without it
    // there is nothing to compare with, so the file is given up.
    ToolFigures floor = runTool(options, options.floor, {file.string()}, out, label);
    if (!floor.ok) return false;
    printTool("floor", label, cells, floor, floor.seconds);
    bool sound = true;
    // Times a list of commands with one wbr program. The suffix goes into the printed name, which
    // marks the earlier build's rows and also keeps them from being judged against the aims.
    auto timeAll = [&](const std::string &wbr, const std::vector<std::string> &commands,
                       const char *suffix) {
        for (const std::string &command : commands) {
            std::vector<std::string> arguments = wordsOf(command);
            arguments.insert(arguments.begin() + 1, file.string());
            ToolFigures figures = runTool(options, wbr, arguments, out, label);
            // A failing command makes the result unsound, but the remaining commands are still
            // timed.
            if (!figures.ok) {
                sound = false;
                continue;
            }
            printTool(command + suffix, label, cells, figures, floor.seconds);
        }
    };
    // An earlier build first, against the same floor, for before and after.
    if (!options.beforeWbr.empty()) timeAll(options.beforeWbr, options.beforeCommands, " before");
    timeAll(options.wbr, options.commands, "");
    measureSpreadsheets(options, file, cells, label, floor.seconds);
    return sound;
}

// A failed open leaves the stream in a failed state in which the write does nothing, so the one
// test at the end covers both steps.
bool writeFile(const fs::path &path, const std::vector<uint8_t> &bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char *>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

}  // namespace

// Works in phases: options, pinning, then either the summary table alone or the full run, which
// builds the workbooks, reads them through the module, writes them to files and times the tools on
// those files. A failed measurement is remembered in sound and the run goes on; the exit code is
// then 1. Code 2 means that the setup was refused before measuring began.
int main(int argc, char **argv) {
    Options options;
    CLI::App app{"Cells per second and peak memory of the workbook reader module and of wbr"};
    app.add_option("--cells", options.cells, "Cell counts of the generated workbooks")
        ->delimiter(',');
    // The check matters to the code above: with no runs at all, the best time would stay at its
    // starting value of 1e300.
    app.add_option("--runs", options.runs,
                   "Reads of each workbook through the module (best counts)")
        ->check(CLI::PositiveNumber);
    app.add_option("--cli-runs", options.cliRuns, "Runs of each wbr command (best time counts)")
        ->check(CLI::PositiveNumber);
    app.add_option("--wbr", options.wbr, "The wbr tool to time");
    app.add_option("--before-module", options.beforeModule,
                   "An earlier reader module, read alone in the same run");
    app.add_option("--before-wbr", options.beforeWbr,
                   "An earlier wbr to time too, in the same run (rows marked \"before\")");
    app.add_option("--before-commands", options.beforeCommands,
                   "The commands to time with --before-wbr (comma-separated)")
        ->delimiter(',');
    app.add_option("--commands", options.commands,
                   "The wbr commands to time, such as \"json --full\" (comma-separated)")
        ->delimiter(',');
    app.add_flag("--no-cli", options.noCli, "Measure the module alone");
    app.add_option("--work-dir", options.workDir,
                   "Where the workbook files go (default: a new temporary folder)");
    app.add_flag("--keep-files", options.keepFiles, "Keep the workbook files");
    app.add_option("--samples", options.samples,
                   "Print the display texts of the first N cells of each mix");
    app.add_option("--mix", options.mix, "Which workbooks: typical, formats or all")
        ->check(CLI::IsMember({"typical", "formats", "all"}));
    app.add_option("--order", options.order,
                   "Cell records row by row, column by column (as the spreadsheet writes "
                   "them), or both")
        ->check(CLI::IsMember({"rows", "columns", "both"}));
    app.add_flag("--digest", options.digest,
                 "Also print a hash of each workbook's whole element stream, and "
                 "compare it with --before-module's");
    app.add_flag("--by-family", options.byFamily,
                 "Also read one workbook per format family (the first --cells count)");
    app.add_option("--cpu", options.cpu, "Pin the benchmark, and wbr with it, to this CPU");
    app.add_flag("--summary", options.summary,
                 "One table of every road, before and after, with its goal (one --cells "
                 "count of the typical mix, 1000000 by default, in both orders)");
    // This and the options below write straight into the summary's own settings; the settings
    // shared with the normal run are copied over after parsing.
    app.add_option("--batch-cpus", options.table.batchCpus,
                   "--summary: the cluster batch's CPUs, one worker each (default: --cpu and "
                   "the next one)")
        ->delimiter(',');
    app.add_option("--batch-workbooks", options.table.batchWorkbooks,
                   "--summary: workbooks of the cluster batch");
    app.add_option("--batch-cells", options.table.batchCells,
                   "--summary: cells of the batch's smallest workbook (up to 4 times as many)");
    app.add_option("--capi", options.table.capi, "--summary: the C API's program (wbr-bench-capi)");
    app.add_option("--python-rates", options.table.pythonRates,
                   "--summary: the pandas script (bench/python_rates.py)");
    app.add_option("--batch-rates", options.table.batchRates,
                   "--summary: the cluster batch script (bench/batch_rates.py)");
    app.add_option("--pythonpath", options.table.pythonPath,
                   "--summary: the python folder of this build");
    app.add_option("--batch-pythonpath", options.table.batchPythonPath,
                   "--summary: the cluster batch's python folder, when another build's");
    app.add_option("--before-pythonpath", options.table.beforePythonPath,
                   "--summary: the python folder of an earlier build");
    // The macro returns from main by itself for --help and for arguments that do not parse. Only
    // after this line do the options hold the user's values.
    CLI11_PARSE(app, argc, argv);

    if (options.cpu >= 0 && !pinTo(options.cpu)) {
        std::fprintf(stderr, "wbr-bench: cannot pin to CPU %d\n", options.cpu);
        return 2;
    }
    std::printf("machine: %ld online CPUs, %s%s\n", sysconf(_SC_NPROCESSORS_ONLN),
                cpuModel().c_str(),
                options.cpu >= 0 ? (", pinned to CPU " + std::to_string(options.cpu)).c_str() : "");

    if (options.summary) {
        // The default list has two counts and would fail the next test, so it is replaced, but
        // only when the user gave no --cells.
        if (app.count("--cells") == 0) options.cells = {1000000};
        if (options.cells.size() != 1) {
            std::fprintf(stderr, "wbr-bench: --summary takes one --cells count\n");
            return 2;
        }
        bench::SummaryOptions &summary = options.table;
        // Two workers by default, on the pinned CPU and a neighbour. With 4 CPUs, --cpu 1 gives 1
        // and 2, while --cpu 3 has no next one and gives 3 and 2.
        if (summary.batchCpus.empty() && options.cpu >= 0)
            summary.batchCpus = {options.cpu, options.cpu + 1 < sysconf(_SC_NPROCESSORS_ONLN)
                                                  ? options.cpu + 1
                                                  : options.cpu - 1};
        summary.cells = options.cells.front();
        summary.runs = options.runs;
        summary.cpu = options.cpu;
        summary.helper = options.helper;
        summary.floor = options.floor;
        summary.xlsxFloor = options.xlsxFloor;
        summary.wbr = options.wbr;
        summary.beforeWbr = options.beforeWbr;
        summary.beforeModule = options.beforeModule;
        summary.workDir = options.workDir;
        if (summary.wbr.empty()) {
            std::fprintf(stderr, "wbr-bench: wbr is not built (give --wbr PATH)\n");
            return 2;
        }
        return bench::runSummary(summary);
    }

    std::vector<BenchWorkbook> books;
    // Builds every workbook before anything is measured; they stay in memory because the module
    // reads them there and the tools need them as files later. The mix is the outermost loop, so
    // workbooks of one mix lie next to each other, which firstOfMix below relies on. The defaults
    // give 2 mixes x 2 counts x 1 order = 4 workbooks.
    for (WorkbookMix mix : {WorkbookMix::Typical, WorkbookMix::FormatFamilies}) {
        if (options.mix != "all" &&
            options.mix != (mix == WorkbookMix::Typical ? "typical" : "formats"))
            continue;
        for (std::size_t cells : options.cells)
            for (bench::CellOrder order : {bench::CellOrder::ByRow, bench::CellOrder::ByColumn}) {
                if (options.order != "both" &&
                    options.order != (order == bench::CellOrder::ByRow ? "rows" : "columns"))
                    continue;
                BenchWorkbook book = bench::buildBenchWorkbook(mix, cells, order);
                if (book.bytes.empty()) {
                    std::fprintf(stderr, "wbr-bench: %zu cells do not fit in one sheet\n", cells);
                    return 2;
                }
                books.push_back(std::move(book));
            }
    }

    // Must live as long as the pointer to its table taken below, which is used up to the end of
    // the module measurements.
    std::unique_ptr<hostkit::ReaderModule> beforeModule;
    if (!options.beforeModule.empty()) {
        std::string error;
        beforeModule = hostkit::ReaderModule::load(options.beforeModule, &error);
        if (!beforeModule) {
            std::fprintf(stderr, "wbr-bench: %s\n", error.c_str());
            return 2;
        }
    }
    const SheetReaderInterface *before = beforeModule ? &beforeModule->table() : nullptr;

    bool sound = true;
    std::printf("\nmodule alone: best of %d reads, openSheet to closeSheet, one thread\n",
                options.runs);
    for (std::size_t i = 0; i < books.size(); ++i) {
        // True where the mix changes from the workbook before, so each mix prints its samples
        // once, whatever the number of counts and orders.
        const bool firstOfMix = i == 0 || books[i - 1].mix != books[i].mix;
        // The call stands to the left of && so that it runs even after an earlier workbook failed;
        // the other way round, the first failure would skip all later rows.
        sound = measureModule(books[i], options, firstOfMix, before) && sound;
    }

    if (options.byFamily) {
        const std::size_t cells = options.cells.front();
        std::printf("\nmodule alone, one format family per workbook of %zu cells\n", cells);
        // These rows show neither samples nor a verdict: the aims are for the mixes, not for a
        // single family.
        for (std::size_t family = 0; family < bench::formatFamilyCount(); ++family)
            sound = measureModule(bench::buildFamilyWorkbook(family, cells), options, false, before,
                                  false) &&
                    sound;
    }

    if (options.noCli) return sound ? 0 : 1;
    if (options.wbr.empty()) {
        std::printf("\nwbr: not built, skipped (or give --wbr PATH)\n");
        return sound ? 0 : 1;
    }

    fs::path dir = options.workDir;
    std::error_code failure;
    if (dir.empty()) {
        // mkdtemp replaces the six X characters in place, so it needs a writable string, and that
        // string holds the real folder name afterwards.
        std::string pattern = (fs::temp_directory_path() / "wbr-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) {
            std::fprintf(stderr, "wbr-bench: cannot create a temporary folder\n");
            return 1;
        }
        dir = pattern;
    } else {
        fs::create_directories(dir, failure);
    }
    std::vector<fs::path> files;
    // Writes one workbook into the folder and notes its path for the cleanup at the end. An empty
    // path tells the caller that the write failed.
    auto place = [&](const std::string &name, const std::vector<uint8_t> &bytes) {
        fs::path path = dir / (name + ".wb2");
        if (!writeFile(path, bytes)) return fs::path();
        files.push_back(path);
        return path;
    };

    std::printf(
        "\n%s: best wall time of %d runs, output to /dev/null; max RSS over the runs; bytes\n"
        "written by one more run; ratios to the floor (%s) on the same file\n",
        options.wbr.c_str(), options.cliRuns, options.floor.c_str());
    // A one-row workbook shows what the process costs before any cell.
    const fs::path tiny =
        place("baseline", bench::buildBenchWorkbook(WorkbookMix::Typical, 16).bytes);
    // The cell count is passed as 0 on purpose: with 16 cells, figures per cell would show only
    // the cost of starting the process.
    sound = measureTools(options, tiny, 0, "baseline (16 cells)") && sound;
    for (const BenchWorkbook &book : books) {
        const fs::path path = place(book.name, book.bytes);
        if (path.empty()) {
            std::fprintf(stderr, "wbr-bench: cannot write %s\n", book.name.c_str());
            return 1;
        }
        sound = measureTools(options, path, book.cells, book.name) && sound;
    }

    if (options.keepFiles) {
        std::printf("\nworkbooks kept in %s\n", dir.c_str());
    } else {
        for (const fs::path &path : files) fs::remove(path, failure);
        // The remove call deletes only an empty folder, so the files have to go first. If
        // something else was left inside, the folder stays and the error is ignored.
        if (options.workDir.empty()) fs::remove(dir, failure);
    }
    return sound ? 0 : 1;
}
