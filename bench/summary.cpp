/*
 * Builds the same number of cells as two workbooks, filled by row and by column, times each way of
 * reading them against a floor, and prints the ratios as one table. run() writes the files and has
 * measureOrder fill one OrderFigures for each order; only then do the add...Rows methods turn
 * those figures into text rows, and print() lays them out. The Python figures are measured while
 * their rows are being built. A failed run or a wrong cell count clears a shared flag that becomes
 * the exit status, while a missed goal shows only in the table. Progress and errors go to stderr,
 * the table to stdout.
 */
#include "bench/summary.h"

#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>

#include "bench/bench_workbooks.h"
#include "bench/child_run.h"
#include "bench/module_run.h"
#include "hostkit/reader_module.h"

namespace bench {

namespace {

namespace fs = std::filesystem;

// Each entry is both the command line, split by wordsOf, and the key its figures are stored under,
// so the road names passed to the add...Rows methods must match it letter for letter. The
// subcommand has to be the first word, because the workbook's path is inserted right after it.
const char *const kRoads[] = {"md", "html", "json --full", "csv", "xlsx", "ods"};
constexpr const char *kPython = "/usr/bin/python3";

// Cells are finished text in column order, and the table's header is a Row too. "-" marks a figure
// that was not measured or a goal that was not judged.
struct Row {
    std::string road, order, before, after, goal, met;
};

// What one workbook order gave: the floors, every road of each build, the
// module alone and the C API.
struct OrderFigures {
    // "rows" or "by column"; addRoadRows looks its goals up by this text and addPeakRows compares
    // against it.
    std::string order;
    std::size_t cells = 0;
    BestRun floor, xlsxFloor;
    // Keyed by road. A build that was not given leaves its map empty, which the table shows as
    // "-".
    std::map<std::string, BestRun> before, after;
    // Best seconds over the rounds, turned into ratios when the rows are made.
    double moduleFloor = 0, moduleAfter = 0, moduleBefore = 0;
    bool moduleBeforeFailed = false;
    std::string capi;  // empty when measured, else why not
    // Already ratios to the C API program's own floor, unlike the module's figures above.
    double capiBefore = 0, capiAfter = 0;
};

// The pattern must take exactly one double. Text beyond 47 characters would be cut off, not
// overrun the buffer.
std::string format(const char *pattern, double value) {
    char text[48];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

std::string ratio(double value) { return format("%.2fx", value); }
std::string bytesPerCell(double value) { return format("%.1f B", value); }
std::string mebibytes(double value) { return format("%.1f MiB", value); }
std::string verdict(bool met) { return met ? "yes" : "NO"; }

std::string joined(const std::vector<int> &cpus) {
    std::string text;
    for (int cpu : cpus) {
        if (!text.empty()) text += ',';
        text += std::to_string(cpu);
    }
    return text;
}

// Splits at spaces and drops empty words, so "json --full" gives "json" and "--full". There is no
// quoting: a word cannot contain a space.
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

// A number field of the one flat JSON object a child program prints.
bool numberField(const std::string &json, const std::string &key, double *value) {
    // The quotes are part of the search, so a key does not match inside a longer one. In {"cells":
    // 12} the key is found at 1, the colon is sought from 1 + 5 + 2 = 8, and strtod skips the
    // blank and reads 12.
    const std::size_t at = json.find("\"" + key + "\"");
    if (at == std::string::npos) return false;
    const std::size_t colon = json.find(':', at + key.size() + 2);
    if (colon == std::string::npos) return false;
    const char *start = json.c_str() + colon + 1;
    char *end = nullptr;
    *value = std::strtod(start, &end);
    // strtod leaves end at start when it finds no number, so a null or a quoted value counts as a
    // missing field instead of as 0.
    return end != start;
}

bool numberFields(const std::string &json, const std::vector<std::string> &keys,
                  std::vector<double> *values) {
    // The values stand in the order of the keys, and callers pick them by position: a change to a
    // key list must be carried through to the indexes used on its result.
    values->assign(keys.size(), 0);
    for (std::size_t i = 0; i < keys.size(); ++i)
        if (!numberField(json, keys[i], &(*values)[i])) return false;
    return true;
}

std::string pythonPathSetting(const std::string &folder) {
    // Python searches the folder itself before its fixtures subfolder: /b/python gives
    // PYTHONPATH=/b/python:/b/python/fixtures.
    return "PYTHONPATH=" + folder + ":" + folder + "/fixtures";
}

// Empty when the script exists and its --help names the option the summary
// calls it with; else "not available", or "failed" when its --help fails.
std::string scriptState(const std::string &script, const std::string &option,
                        const std::string &pythonPath) {
    std::error_code failure;
    // The error_code form of exists reports a path that cannot be examined through failure instead
    // of throwing, and such a path counts as not available.
    if (script.empty() || !fs::exists(script, failure)) return "not available";
    // Running --help under the same PYTHONPATH as the real run also shows up a script that cannot
    // even start, before any time goes into measuring.
    CapturedRun help = captureChild({kPython, script, "--help"}, {pythonPathSetting(pythonPath)});
    if (!help.ok) {
        std::fprintf(stderr, "wbr-bench: %s --help: %s\n", script.c_str(), help.error.c_str());
        return "failed";
    }
    return help.output.find(option) != std::string::npos ? "" : "not available";
}

// Meant for a single run(): the figures and rows pile up in the members and are not cleared.
class Summary {
public:
    explicit Summary(const SummaryOptions &options) : options_(options) {}

    int run();

private:
    bool measureOrder(const BenchWorkbook &book, const fs::path &file, const fs::path &rowsFile,
                      OrderFigures *figures);
    void measureModule(const BenchWorkbook &book, OrderFigures *figures);
    void measureCapi(const fs::path &file, OrderFigures *figures);
    // A Python script's JSON figures, or the reason there are none.
    std::string runScript(const std::string &script, const std::vector<std::string> &arguments,
                          const std::string &pythonPath, const std::vector<std::string> &keys,
                          const std::vector<int> &cpus, std::vector<double> *values);
    void addRoadRows(const std::string &road, const std::map<std::string, double> &goals);
    void addPeakRows(const std::string &road);
    void addSpreadsheetRows();
    void addModuleAndCapiRows();
    void addPythonRows();
    void print() const;

    // A reference, so the caller's options must outlive this object.
    const SummaryOptions &options_;
    // One worker a processor; two when the batch is not pinned.
    std::size_t batchWorkers() const {
        return options_.batchCpus.empty() ? 2 : options_.batchCpus.size();
    }

    // Null when no earlier module was named. measureModule reads through its table, so it is kept
    // as long as the Summary itself.
    std::unique_ptr<hostkit::ReaderModule> beforeModule_;
    // Rows first, then by column; addPeakRows depends on that order.
    std::vector<OrderFigures> orders_;
    std::vector<Row> rows_;
    // Starts true and is only ever cleared, so one failure anywhere is enough to make run() return
    // 1.
    bool sound_ = true;
};

// Each round times the floor, the earlier module and this one in turn, so a slow spell of the
// machine tends to touch all three, and the smallest time of each is kept.
void Summary::measureModule(const BenchWorkbook &book, OrderFigures *figures) {
    const SheetReaderInterface *before = beforeModule_ ? &beforeModule_->table() : nullptr;
    // Larger than any real time, so the first measured one replaces it.
    double floor = 1e300, after = 1e300, earlier = 1e300;
    for (int round = 0; round < options_.runs; ++round) {
        floor = std::min(floor, floorWalkSeconds(book.bytes));
        if (before) {
            ModuleRun run = readFirstSheet(book.bytes, 0, false, before);
            if (run.ok && run.cells == book.cells) {
                earlier = std::min(earlier, run.seconds);
            } else {
                std::fprintf(stderr, "wbr-bench: %s: the earlier module's read failed\n",
                             book.name.c_str());
                // One failed round marks the whole figure as failed, even if other rounds gave a
                // time.
                figures->moduleBeforeFailed = true;
                sound_ = false;
            }
        }
        ModuleRun run = readFirstSheet(book.bytes);
        // Besides the cell count, this build is also held to giving back every pool block; the
        // earlier module's blocks are not checked.
        if (!run.ok || run.cells != book.cells || run.leakedBlocks) {
            std::fprintf(stderr, "wbr-bench: %s: module read failed or gave %zu cells\n",
                         book.name.c_str(), run.cells);
            sound_ = false;
        }
        after = std::min(after, run.seconds);
    }
    figures->moduleFloor = floor;
    figures->moduleAfter = after;
    // The 0 is a filler: without an earlier module the row prints "-" and does not divide it.
    figures->moduleBefore = before ? earlier : 0;
}

void Summary::measureCapi(const fs::path &file, OrderFigures *figures) {
    std::error_code failure;
    // A missing program is no failure: the reason goes into the table and the exit status stays as
    // it was.
    if (options_.capi.empty() || !fs::exists(options_.capi, failure)) {
        figures->capi = "not built";
        return;
    }
    CapturedRun run =
        captureChild({options_.capi, file.string(), "--runs", std::to_string(options_.runs)});
    std::vector<double> values;
    // The order of the tests matters. values has elements to index only once numberFields has run,
    // and the floor at index 1 must be above 0 because it is the divisor below.
    if (!run.ok ||
        !numberFields(run.output, {"cells", "floor_s", "per_cell_s", "batch_s"}, &values) ||
        values[1] <= 0) {
        std::fprintf(stderr, "wbr-bench: %s: %s\n", options_.capi.c_str(),
                     run.ok ? "no figures in its output" : run.error.c_str());
        figures->capi = "failed";
        sound_ = false;
        return;
    }
    // A wrong count spoils the exit status, but the ratios are still recorded and shown.
    if (static_cast<std::size_t>(values[0]) != figures->cells) {
        std::fprintf(stderr, "wbr-bench: the C API read %.0f cells of %zu\n", values[0],
                     figures->cells);
        sound_ = false;
    }
    // With a floor of 0.2 s, 0.5 s cell by cell and 0.25 s in batches, the ratios are 2.5 and
    // 1.25.
    figures->capiBefore = values[2] / values[1];
    figures->capiAfter = values[3] / values[1];
}

// Returns false when the floor program failed, since no wbr road has a ratio to it then. Other
// failures clear sound_ where they happen.
bool Summary::measureOrder(const BenchWorkbook &book, const fs::path &file,
                           const fs::path &rowsFile, OrderFigures *figures) {
    figures->cells = book.cells;
    std::fprintf(stderr, "wbr-bench: %s: the module alone\n", book.name.c_str());
    measureModule(book, figures);

    // One round: the two floors, then each road of the earlier build and of
    // this one in turn.
    std::vector<Invocation> invocations{{options_.floor, {file.string()}},
                                        {options_.xlsxFloor, {rowsFile.string()}}};
    std::vector<std::pair<bool, std::string>> slots;  // (before?, road) of invocation 2 on
    for (bool before : {true, false}) {
        const std::string &wbr = before ? options_.beforeWbr : options_.wbr;
        // Without a path the build is left out altogether; its roads get no slot and its map stays
        // empty.
        if (wbr.empty()) continue;
        for (const char *road : kRoads) {
            std::vector<std::string> arguments = wordsOf(road);
            // "json --full" becomes json, the file, --full.
            arguments.insert(arguments.begin() + 1, file.string());
            invocations.push_back({wbr, arguments});
            slots.emplace_back(before, road);
        }
    }
    std::fprintf(stderr, "wbr-bench: %s: floors and wbr, %d rounds\n", book.name.c_str(),
                 options_.runs);
    std::vector<BestRun> best = bestOfRounds(options_.helper, invocations, options_.runs);
    // A failed program is reported and the rest carry on. Its BestRun is stored all the same, so
    // that its ratio cell can say "failed".
    for (const BestRun &run : best)
        if (!run.ok) {
            std::fprintf(stderr, "wbr-bench: %s: %s\n", book.name.c_str(), run.error.c_str());
            sound_ = false;
        }
    figures->floor = best[0];
    figures->xlsxFloor = best[1];
    // The two floors hold results 0 and 1, hence the + 2. With both builds there are 14
    // invocations: slot 0, the earlier build's md, is best[2], and slot 6, this build's md, is
    // best[8].
    for (std::size_t i = 0; i < slots.size(); ++i)
        (slots[i].first ? figures->before : figures->after)[slots[i].second] = best[i + 2];

    std::fprintf(stderr, "wbr-bench: %s: the C API\n", book.name.c_str());
    measureCapi(file, figures);
    return figures->floor.ok;
}

std::string Summary::runScript(const std::string &script, const std::vector<std::string> &arguments,
                               const std::string &pythonPath, const std::vector<std::string> &keys,
                               const std::vector<int> &cpus, std::vector<double> *values) {
    // Returns an empty string when all the keys were read, else the word the caller puts in the
    // table cell. When the child itself failed, values is left untouched.
    std::vector<std::string> argv{kPython, script};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    CapturedRun run = captureChild(argv, {pythonPathSetting(pythonPath)}, cpus);
    if (run.ok && numberFields(run.output, keys, values)) return {};
    std::fprintf(stderr, "wbr-bench: %s: %s\n", script.c_str(),
                 run.ok ? "no figures in its output" : run.error.c_str());
    sound_ = false;
    return "failed";
}

// A road's ratio to the floor program, in both orders.
void Summary::addRoadRows(const std::string &road, const std::map<std::string, double> &goals) {
    for (const OrderFigures &order : orders_) {
        Row row{"wbr " + road, order.order, "-", "-", "-", "-"};
        // at() throws for an unknown order, so each goals map must name both orders exactly as
        // run() labels them.
        const double goal = goals.at(order.order);
        row.goal = "<= " + format("%gx", goal);
        // Returns the ratio, or -1 when there is none to judge. A road that was not run leaves the
        // cell at "-"; a failed road or floor writes "failed".
        auto figure = [&](const std::map<std::string, BestRun> &runs, std::string *cell) {
            const auto found = runs.find(road);
            if (found == runs.end()) return -1.0;
            if (!found->second.ok || !order.floor.ok) {
                *cell = "failed";
                return -1.0;
            }
            const double value = bench::roundRatio(found->second, order.floor);
            *cell = ratio(value);
            return value;
        };
        // The earlier build's ratio is shown but not judged; the goals apply to this build.
        figure(order.before, &row.before);
        const double after = figure(order.after, &row.after);
        if (after >= 0) row.met = verdict(after <= goal);
        rows_.push_back(row);
    }
}

// KiB to bytes, shared out over the cells: 200000 KiB for 1000000 cells is 204.8 B. It is the
// whole process's peak, so start-up memory is counted in.
double peakPerCell(const BestRun &run, std::size_t cells) {
    return static_cast<double>(run.maxRssKiB) * 1024.0 / static_cast<double>(cells);
}

// Peak resident bytes a cell of md and html, with the goals that compare
// them: md's no more than html's, html's by column no more than in rows.
void Summary::addPeakRows(const std::string &road) {
    // -1 stands for both a missing and a failed run, and prints as "-". The failure itself is
    // named in the road's ratio row.
    auto peak = [](const std::map<std::string, BestRun> &runs, const std::string &road,
                   std::size_t cells) {
        const auto found = runs.find(road);
        return found == runs.end() || !found->second.ok ? -1.0 : peakPerCell(found->second, cells);
    };
    auto cell = [](double value) { return value < 0 ? std::string("-") : bytesPerCell(value); };
    // Carried from one pass of the loop to the next: the rows order sets it and the by-column
    // order is compared with it, so rows must come first in orders_.
    double rowsPeak = -1;
    for (const OrderFigures &order : orders_) {
        const double before = peak(order.before, road, order.cells);
        const double after = peak(order.after, road, order.cells);
        Row row{"wbr " + road + " peak a cell", order.order, cell(before), cell(after), "-", "-"};
        // Stays negative when there is nothing to compare with, which leaves the verdict at "-".
        double bound = -1;
        if (road == "md") {
            // md is held to html of this build in the same workbook order, so the limit is itself
            // a measured figure.
            bound = peak(order.after, "html", order.cells);
            row.goal = "<= html's " + cell(bound);
        } else if (order.order == "rows") {
            // html in rows is the yardstick for html by column and has no goal of its own.
            rowsPeak = after;
        } else {
            bound = rowsPeak;
            row.goal = "<= rows' " + cell(bound);
        }
        if (after >= 0 && bound >= 0) row.met = verdict(after <= bound);
        rows_.push_back(row);
    }
}

// wbr xlsx to the XLSX floor, wbr ods to the same build's wbr csv, and the
// peaks of both.
void Summary::addSpreadsheetRows() {
    constexpr double kPeakGoalMiB = 64;
    for (const char *road : {"xlsx", "ods"}) {
        const bool xlsx = std::string(road) == "xlsx";
        // The two goals have different bases: xlsx may take 1.5 times the XLSX floor, ods 4 times
        // wbr csv.
        const double goal = xlsx ? 1.5 : 4;
        for (const OrderFigures &order : orders_) {
            Row row{std::string("wbr ") + road,
                    order.order,
                    "-",
                    "-",
                    format(xlsx ? "<= %gx XLSX floor" : "<= %gx wbr csv", goal),
                    "-"};
            auto figure = [&](const std::map<std::string, BestRun> &runs, std::string *text) {
                const auto found = runs.find(road);
                const auto csv = runs.find("csv");
                if (found == runs.end()) return -1.0;
                // The csv entry is touched only for ods, and only after the road was found.
                // measureOrder stores all roads of a build or none, so csv is there whenever ods
                // is. Taking it from the same map compares each build with its own csv.
                const BestRun &base = xlsx ? order.xlsxFloor : csv->second;
                if (!found->second.ok || !base.ok) {
                    *text = "failed";
                    return -1.0;
                }
                const double value = bench::roundRatio(found->second, base);
                *text = ratio(value);
                return value;
            };
            figure(order.before, &row.before);
            const double after = figure(order.after, &row.after);
            if (after >= 0) row.met = verdict(after <= goal);
            rows_.push_back(row);
        }
        // A second loop over the orders, so that a road's ratio rows stand together ahead of its
        // peak rows.
        for (const OrderFigures &order : orders_) {
            Row row{std::string("wbr ") + road + " peak", order.order, "-", "-",
                    format("< %g MiB", kPeakGoalMiB),     "-"};
            auto figure = [&](const std::map<std::string, BestRun> &runs, std::string *text) {
                const auto found = runs.find(road);
                if (found == runs.end() || !found->second.ok) return -1.0;
                const double value = static_cast<double>(found->second.maxRssKiB) / 1024.0;
                *text = mebibytes(value);
                return value;
            };
            figure(order.before, &row.before);
            const double after = figure(order.after, &row.after);
            // Strictly below: 65536 KiB is exactly 64 MiB and misses the goal.
            if (after >= 0) row.met = verdict(after < kPeakGoalMiB);
            rows_.push_back(row);
        }
    }
}

void Summary::addModuleAndCapiRows() {
    // The order of the conditions decides the cell: "-" without an earlier module, then "failed",
    // and a ratio only when every round succeeded. For this build, a floor of 0.04 s allows up to
    // 0.06 s.
    for (const OrderFigures &order : orders_)
        rows_.push_back({"module alone", order.order,
                         !beforeModule_             ? "-"
                         : order.moduleBeforeFailed ? "failed"
                                                    : ratio(order.moduleBefore / order.moduleFloor),
                         ratio(order.moduleAfter / order.moduleFloor), "<= 1.5x its floor",
                         verdict(order.moduleAfter <= 1.5 * order.moduleFloor)});
    for (const OrderFigures &order : orders_) {
        // capi holds the reason when there are no figures, and it fills both columns; when it is
        // empty, the ratios replace it.
        Row row{"C API, every cell", order.order, order.capi, order.capi, "<= 1.5x its floor", "-"};
        if (order.capi.empty()) {
            row.before = ratio(order.capiBefore);
            row.after = ratio(order.capiAfter);
            row.met = verdict(order.capiAfter <= 1.5);
        }
        rows_.push_back(row);
    }
}

void Summary::addPythonRows() {
    const std::string cells = std::to_string(options_.cells);
    // pandas: the typed frame and the frame of texts to read_csv.
    const std::vector<std::string> pandasKeys{"cells", "read_csv_s", "typed_s", "text_s"};
    // Empty means the script can be used. Otherwise the text goes straight into the "after" cells
    // and nothing is run.
    const std::string pandas =
        scriptState(options_.pythonRates, "--pandas-only", options_.pythonPath);
    // A script that is not available is tolerated; one whose --help fails counts against the exit
    // status.
    if (pandas == "failed") sound_ = false;
    Row typed{"to_pandas() typed", "-", "-", pandas, "< 1.0x read_csv", "-"};
    Row text{"to_pandas() texts", "-", "-", pandas, "<= 1.2x read_csv", "-"};
    if (pandas.empty()) {
        std::fprintf(stderr, "wbr-bench: pandas\n");
        const std::vector<std::string> arguments{"--pandas-only", "--cells", cells, "--json"};
        auto measure = [&](const std::string &pythonPath, std::string *typedCell,
                           std::string *textCell) {
            std::vector<double> values;
            const std::string why =
                runScript(options_.pythonRates, arguments, pythonPath, pandasKeys, {}, &values);
            *typedCell = *textCell = why;
            // The reason is tested first because values may still be empty after a failed run.
            // values[1] is the read_csv time that both ratios divide by.
            if (!why.empty() || values[1] <= 0) return std::vector<double>();
            *typedCell = ratio(values[2] / values[1]);
            *textCell = ratio(values[3] / values[1]);
            return values;
        };
        if (!options_.beforePythonPath.empty())
            measure(options_.beforePythonPath, &typed.before, &text.before);
        const std::vector<double> after = measure(options_.pythonPath, &typed.after, &text.after);
        if (!after.empty()) {
            // The typed frame must be strictly faster than read_csv, while the texts get a fifth
            // more: with read_csv at 0.50 s they may take up to 0.60 s.
            typed.met = verdict(after[2] < after[1]);
            text.met = verdict(after[3] <= 1.2 * after[1]);
        }
    }
    rows_.push_back(typed);
    rows_.push_back(text);

    // The cluster batch to wbr convert -j with as many workers.
    const std::vector<std::string> batchKeys{"workbooks", "convert_j_s", "batch_warm_s",
                                             "batch_total_s"};
    // The batch may use another build's Python folder; its script is then probed and run with that
    // one.
    const std::string &batchPython =
        options_.batchPythonPath.empty() ? options_.pythonPath : options_.batchPythonPath;
    const std::string batch = scriptState(options_.batchRates, "--workers", batchPython);
    if (batch == "failed") sound_ = false;
    Row warm{"wbreader.batch, cluster running", "-", "-", batch, "<= 1.5x convert -j", "-"};
    Row total{"wbreader.batch with start-up", "-", "-", batch, "(beside it)", "-"};
    if (batch.empty()) {
        std::fprintf(stderr, "wbr-bench: the cluster batch on CPUs %s\n",
                     joined(options_.batchCpus).c_str());
        // The wbr program is passed along with the Python folder because the script times the
        // batch against wbr convert -j, so a column needs both.
        auto measure = [&](const std::string &pythonPath, const std::string &wbr,
                           std::string *warmCell, std::string *totalCell) {
            const std::vector<std::string> arguments{
                "--workers", std::to_string(batchWorkers()),
                "--count",   std::to_string(options_.batchWorkbooks),
                "--cells",   std::to_string(options_.batchCells),
                "--to",      "csv",
                "--wbr",     wbr,
                "--json"};
            std::vector<double> values;
            // The batch gets its own processors here, as many as it has workers when any are
            // given; the pandas runs pass an empty list.
            const std::string why = runScript(options_.batchRates, arguments, pythonPath, batchKeys,
                                              options_.batchCpus, &values);
            *warmCell = *totalCell = why;
            if (!why.empty() || values[1] <= 0) return std::vector<double>();
            *warmCell = ratio(values[2] / values[1]);
            *totalCell = ratio(values[3] / values[1]);
            return values;
        };
        // The earlier batch needs both the earlier Python folder and the earlier wbr; with just
        // one of them the column stays "-".
        if (!options_.beforePythonPath.empty() && !options_.beforeWbr.empty())
            measure(options_.beforePythonPath, options_.beforeWbr, &warm.before, &total.before);
        const std::vector<double> after =
            measure(batchPython, options_.wbr, &warm.after, &total.after);
        // Only the time with the cluster already running is judged. The total including start-up
        // is shown for comparison, without a verdict.
        if (!after.empty()) warm.met = verdict(after[2] <= 1.5 * after[1]);
    }
    rows_.push_back(warm);
    rows_.push_back(total);
}

void Summary::print() const {
    const Row header{"road", "workbook order", "before", "after", "goal", "met?"};
    // The widest cell of each column, header included, so every row has to pass through widen
    // before the first line is printed.
    std::size_t widths[6] = {};
    auto widen = [&](const Row &row) {
        // Must list the cells in the same order as the widths are used in line below.
        const std::string *cells[] = {&row.road,  &row.order, &row.before,
                                      &row.after, &row.goal,  &row.met};
        for (std::size_t i = 0; i < 6; ++i) widths[i] = std::max(widths[i], cells[i]->size());
    };
    widen(header);
    for (const Row &row : rows_) widen(row);
    // The two figure columns are aligned right and the text columns left. The last column is not
    // padded, which avoids trailing blanks.
    auto line = [&](const Row &row) {
        std::printf("%-*s | %-*s | %*s | %*s | %-*s | %s\n", static_cast<int>(widths[0]),
                    row.road.c_str(), static_cast<int>(widths[1]), row.order.c_str(),
                    static_cast<int>(widths[2]), row.before.c_str(), static_cast<int>(widths[3]),
                    row.after.c_str(), static_cast<int>(widths[4]), row.goal.c_str(),
                    row.met.c_str());
    };
    std::printf("\n");
    line(header);
    // The 15 covers the five separators of three characters between the six columns, so the rule
    // is as long as a full row.
    std::printf(
        "%s\n",
        std::string(widths[0] + widths[1] + widths[2] + widths[3] + widths[4] + widths[5] + 15, '-')
            .c_str());
    for (const Row &row : rows_) line(row);

    std::printf("\n");
    // This only reports the pinning; nothing in this class pins the process itself.
    if (options_.cpu >= 0)
        std::printf(
            "Pinned to CPU %d: wbr-bench and every program it starts, except the cluster\n"
            "batch, which runs its %zu workers on CPUs %s (--batch-cpus).\n",
            options_.cpu, batchWorkers(), joined(options_.batchCpus).c_str());
    else
        std::printf("Not pinned (give --cpu N); the cluster batch's %zu workers on %s.\n",
                    batchWorkers(),
                    options_.batchCpus.empty() ? "any CPU"
                                               : ("CPUs " + joined(options_.batchCpus)).c_str());
    // The cell count is passed twice because the pandas sheet has as many cells as each workbook.
    std::printf(
        "%zu cells of the typical mix, in rows and by column (as the spreadsheet writes them).\n"
        "%d round(s); a round runs the floors, then before and after in turn. The wbr\n"
        "roads' ratios are the median of each round's ratio; the rest, best to best.\n"
        "Ratios: wbr roads to wbr-bench-floor on the same file; the module alone to the floor\n"
        "walk in this process; xlsx to wbr-bench-xlsx-floor (libxlsxwriter alone, in both\n"
        "orders on the rows file: its constant-memory mode takes rows in order); ods to the\n"
        "same build's wbr csv. Peaks: the process's max RSS (a cell: divided by the cells).\n"
        "C API: before reads cell by cell, after a batch of cells a call, both to its own\n"
        "in-process floor. pandas: to pandas.read_csv of wbr's CSV of the same sheet of %zu\n"
        "cells. Batch: %zu workbooks to csv, to wbr convert -j with as many workers.\n",
        options_.cells, options_.runs, options_.cells, options_.batchWorkbooks);
    // The last two texts are empty unless the batch has a Python folder of its own.
    std::printf("before: %s, module %s, python %s\nafter:  %s, module linked in, python %s%s%s\n",
                options_.beforeWbr.empty() ? "-" : options_.beforeWbr.c_str(),
                options_.beforeModule.empty() ? "-" : options_.beforeModule.c_str(),
                options_.beforePythonPath.empty() ? "-" : options_.beforePythonPath.c_str(),
                options_.wbr.c_str(), options_.pythonPath.c_str(),
                options_.batchPythonPath.empty() ? "" : ", batch's python ",
                options_.batchPythonPath.c_str());
}

// Returns 2 when the earlier module cannot be loaded or the cells do not fit in a sheet, 1 when a
// folder or file cannot be written or a measurement went wrong, else 0.
int Summary::run() {
    if (!options_.beforeModule.empty()) {
        std::string error;
        beforeModule_ = hostkit::ReaderModule::load(options_.beforeModule, &error);
        if (!beforeModule_) {
            std::fprintf(stderr, "wbr-bench: %s\n", error.c_str());
            return 2;
        }
    }
    fs::path dir = options_.workDir;
    std::error_code failure;
    if (dir.empty()) {
        std::string pattern = (fs::temp_directory_path() / "wbr-bench-XXXXXX").string();
        // mkdtemp overwrites the X's in place, so it needs a writable string, and pattern then
        // holds the real folder name.
        if (!mkdtemp(pattern.data())) {
            std::fprintf(stderr, "wbr-bench: cannot create a temporary folder\n");
            return 1;
        }
        dir = pattern;
    } else {
        // The result is not tested here: a folder that could not be created makes the writing of
        // the first workbook fail below.
        fs::create_directories(dir, failure);
    }
    std::vector<BenchWorkbook> books;
    std::vector<fs::path> files;
    for (CellOrder order : {CellOrder::ByRow, CellOrder::ByColumn}) {
        books.push_back(buildBenchWorkbook(WorkbookMix::Typical, options_.cells, order));
        // Refers into books, which may move its elements when it grows, so it must not be used
        // past this pass of the loop.
        const BenchWorkbook &book = books.back();
        if (book.bytes.empty()) {
            std::fprintf(stderr, "wbr-bench: %zu cells do not fit in one sheet\n", options_.cells);
            return 2;
        }
        files.push_back(dir / (book.name + ".wb2"));
        std::ofstream out(files.back(), std::ios::binary);
        out.write(reinterpret_cast<const char *>(book.bytes.data()),
                  static_cast<std::streamsize>(book.bytes.size()));
        if (!out) {
            std::fprintf(stderr, "wbr-bench: cannot write %s\n", files.back().c_str());
            return 1;
        }
    }
    for (std::size_t i = 0; i < books.size(); ++i) {
        OrderFigures figures;
        // Index 0 is the ByRow workbook because the loop above builds it first. Changing that
        // order means changing these labels too.
        figures.order = i == 0 ? "rows" : "by column";
        // libxlsxwriter's constant-memory mode takes cells row after row
        // only, so the XLSX floor of either order writes the rows file.
        if (!measureOrder(books[i], files[i], files[0], &figures)) sound_ = false;
        orders_.push_back(std::move(figures));
    }
    // The files go first because fs::remove deletes a folder only when it is empty. A folder the
    // caller named is kept.
    for (const fs::path &file : files) fs::remove(file, failure);
    if (options_.workDir.empty()) fs::remove(dir, failure);

    // The order of these calls is the order of the table. They come after both orders are
    // measured, as they read figures from all of orders_.
    addRoadRows("md", {{"rows", 4}, {"by column", 4}});
    addPeakRows("md");
    addRoadRows("html", {{"rows", 4}, {"by column", 5}});
    addPeakRows("html");
    addRoadRows("json --full", {{"rows", 4}, {"by column", 4}});
    addRoadRows("csv", {{"rows", 1.4}, {"by column", 1.4}});
    addSpreadsheetRows();
    addModuleAndCapiRows();
    addPythonRows();
    print();
    return sound_ ? 0 : 1;
}

}  // namespace

// The temporary Summary lives until run() returns, and options outlives it, so the reference it
// holds stays valid.
int runSummary(const SummaryOptions &options) { return Summary(options).run(); }

}  // namespace bench
