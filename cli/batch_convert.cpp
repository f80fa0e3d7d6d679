#include "cli/batch_convert.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>

#include "cli/batch_progress.h"
#include "cli/convert_worker.h"
#include "cli/process_pool.h"
#include "cli/terminal.h"
#include "conversion/convert_workbook.h"
#include "conversion/messages.h"
#include "conversion/standard_input.h"
#include "conversion/utf8_path.h"

namespace wbrcli {

using namespace wbrconv;

namespace fs = std::filesystem;

namespace {

constexpr int kProgressTickMs = 200;

// The output is there and was written no earlier than the workbook changed
// (as make judges a target; equal times count as up to date).
bool upToDate(const BatchJob &job) {
    std::error_code inputError, targetError;
    fs::file_time_type input = fs::last_write_time(utf8Path(job.input), inputError);
    fs::file_time_type target = fs::last_write_time(utf8Path(job.target), targetError);
    return !inputError && !targetError && target >= input;
}

void report(ProgressBar &progress, const std::string &message) {
    progress.clear();
    printError(message);
}

int usageError(const std::string &message) {
    std::fprintf(stderr, "wbr convert: %s\nRun with --help for more information.\n",
                 terminalSafe(message).c_str());
    return 2;
}

// One input converted into one file in this process.
int convertToFile(WorkbookAccess &access, const std::string &input, OutputFormat format,
                  const std::string &target, bool csvValues) {
    ConversionResult result = convertWorkbook(access, format, false, input, target, csvValues);
    if (!result.message.empty()) printError(result.message);
    return result.ok ? 0 : 1;
}

struct Tally {
    std::size_t converted = 0;
    std::size_t failed = 0;
    std::size_t upToDate = 0;
    uint64_t cells = 0;
    FallbackCounts fallbacks;  // xlsx and ods: summed over the workbooks
};

FallbackCounts parseFallbacks(const std::string &field) {
    FallbackCounts counts;
    unsigned long long c = 0, s = 0, m = 0, t = 0;
    if (std::sscanf(field.c_str(), "%llu %llu %llu %llu", &c, &s, &m, &t) == 4) {
        counts.cells = c;
        counts.sheetNames = s;
        counts.datesMoved = m;
        counts.datesAsText = t;
    }
    return counts;
}

void printSummary(const Tally &tally, bool update, double seconds) {
    std::string line = "wbr convert: " + std::to_string(tally.converted) + " converted, " +
                       std::to_string(tally.failed) + " failed, ";
    if (update) line += std::to_string(tally.upToDate) + " up to date, ";
    char rest[160];
    double time = std::max(seconds, 1e-9);
    std::snprintf(rest, sizeof rest, "%llu cells in %.2f s (%.1f workbooks/s, %.0f cells/s)",
                  static_cast<unsigned long long>(tally.cells), seconds,
                  static_cast<double>(tally.converted) / time,
                  static_cast<double>(tally.cells) / time);
    std::string fallbacks = fallbackSummary(tally.fallbacks);
    if (!fallbacks.empty()) fallbacks = "; in all " + fallbacks;
    std::fprintf(stderr, "%s%s%s\n", line.c_str(), rest, fallbacks.c_str());
}

int runBatch(const ConvertOptions &options, OutputFormat format) {
    auto start = std::chrono::steady_clock::now();
    std::vector<std::string> failures;
    std::vector<BatchJob> jobs = collectBatchJobs(options.inputs, options.output, format, failures);
    Tally tally;
    tally.failed = failures.size();
    bool showProgress = !options.quiet && standardErrorIsTerminal();
    for (const std::string &failure : failures) printError(failure);

    std::vector<BatchJob> pending;
    for (BatchJob &job : jobs) {
        if (options.update && upToDate(job))
            ++tally.upToDate;
        else
            pending.push_back(std::move(job));
    }
    ProgressBar progress(showProgress, pending.size());
    if (!pending.empty()) {
        std::size_t workers = options.jobs ? options.jobs : availableProcessors();
        workers = std::min(workers, pending.size());
        std::vector<std::string> args = options.workerArguments;
        args.push_back("convert-worker");
        if (options.csvValues) args.push_back("--values");
        std::unique_ptr<WorkerPool> pool =
            WorkerPool::create(workers, kConversionAnswerFields, std::move(args));
        const char *request = format == OutputFormat::Csv ? kCsvFolderRequest : formatName(format);
        std::vector<std::size_t> running(workers, pending.size());  // job per worker; none
        std::size_t next = 0, done = 0, busy = 0;
        auto finish = [&](std::size_t worker) {
            running[worker] = pending.size();
            --busy;
            ++done;
        };
        progress.update(0, true);
        while (done < pending.size()) {
            for (std::size_t worker = 0; worker < workers && next < pending.size(); ++worker) {
                if (running[worker] != pending.size()) continue;
                std::string error;
                const BatchJob &job = pending[next];
                if (!pool->send(worker, {request, job.input, job.target}, error)) {
                    report(progress, job.input + ": " + error);
                    ++tally.failed;
                    ++done;
                    ++next;
                    continue;
                }
                running[worker] = next++;
                ++busy;
            }
            WorkerPool::Answer answer;
            if (busy == 0 || !pool->wait(kProgressTickMs, answer)) {
                progress.update(done);
                continue;
            }
            const BatchJob &job = pending[running[answer.worker]];
            finish(answer.worker);
            if (answer.ended) {
                report(progress, job.input + ": " + answer.reason);
                ++tally.failed;
            } else if (answer.fields[0] == "ok") {
                ++tally.converted;
                tally.cells += std::strtoull(answer.fields[1].c_str(), nullptr, 10);
                tally.fallbacks += parseFallbacks(answer.fields[3]);
                if (!answer.fields[2].empty()) report(progress, answer.fields[2]);
            } else {
                report(progress, answer.fields[2]);
                ++tally.failed;
                tally.cells += std::strtoull(answer.fields[1].c_str(), nullptr, 10);
            }
            progress.update(done);
        }
        progress.update(done, true);
    }
    progress.clear();
    if (jobs.empty() && failures.empty() && tally.upToDate == 0)
        std::fprintf(stderr, "wbr: no .wb1, .wb2 or .wb3 workbooks in the inputs\n");
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!options.quiet) printSummary(tally, options.update, seconds);
    return tally.failed ? 1 : 0;
}

}  // namespace

int runConvert(WorkbookAccess &access, const ConvertOptions &options) {
    const std::string &output = options.output;
    bool several = options.inputs.size() > 1;
    bool stdinGiven = std::any_of(options.inputs.begin(), options.inputs.end(), isStandardInput);
    std::error_code error;
    fs::file_status outputStatus = fs::status(utf8Path(output), error);
    bool folderNamed =
        !output.empty() && (!utf8Path(output).has_filename() || fs::is_directory(outputStatus));
    bool singleInputFile =
        !several &&
        (stdinGiven || !fs::is_directory(fs::status(utf8Path(options.inputs.front()), error)));

    bool toStdout = output == "-";
    if (toStdout && (several || !singleInputFile || !options.format))
        return usageError("standard output (-o -) takes one workbook and --to");
    if (singleInputFile && !folderNamed &&
        (toStdout || utf8Path(output).has_extension() || (stdinGiven && options.format))) {
        std::optional<OutputFormat> format =
            options.format ? options.format : formatOfFileName(output);
        if (!format)
            return usageError(
                "cannot tell the format of " + output +
                " from its extension (.csv, .json, .jsonl, .html, .htm, .md, .xlsx, .ods); "
                "give --to, or a folder");
        return convertToFile(access, options.inputs.front(), *format, output, options.csvValues);
    }
    if (stdinGiven)
        return usageError("standard input (\"-\") converts into one file: give -o FILE");
    if (fs::exists(outputStatus) && !fs::is_directory(outputStatus))
        return usageError(output + " is not a folder");
    return runBatch(options, options.format.value_or(OutputFormat::Markdown));
}

}  // namespace wbrcli
