/*
 * Converts workbooks either one into one file, within this process, or many into a folder through
 * a pool of worker processes. The choice is made from the inputs, the output's name and the format
 * given. A batch first drops the jobs that are up to date, then loops: it hands jobs to idle
 * workers, stops those past their deadline and takes one answer at a time. Answers arrive in any
 * order, so report and fallback lines are stored by job index and written at the end in the
 * batch's order. The result is the exit status: 0 for success, 1 for a failure, 2 for wrong usage.
 */
#include "cli/batch_convert.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>

#include "cli/batch_progress.h"
#include "cli/convert_worker.h"
#include "cli/option_hints.h"
#include "cli/process_pool.h"
#include "cli/terminal.h"
#include "conversion/atomic_output.h"
#include "conversion/convert_workbook.h"
#include "conversion/file_names.h"
#include "conversion/ingest_report.h"
#include "conversion/messages.h"
#include "conversion/standard_input.h"
#include "conversion/utf8_path.h"

namespace wbrcli {

using namespace wbrconv;

namespace fs = std::filesystem;

namespace {

constexpr int kProgressTickMs = 200;

// The output is there and was written no earlier than the workbook changed
// (as make judges a target; equal times count as up to date). A csv folder
// is judged by its marker, written last, and the files the marker lists.
bool upToDate(const BatchJob &job, OutputFormat format) {
    std::error_code inputError, targetError;
    fs::file_time_type input = fs::last_write_time(utf8Path(job.input), inputError);
    // A workbook whose time cannot be read stays in the batch instead of passing as up to date.
    if (inputError) return false;
    if (format == OutputFormat::Csv) return csvFolderComplete(job.target, input);
    fs::file_time_type target = fs::last_write_time(utf8Path(job.target), targetError);
    return !targetError && target >= input;
}

// How long a worker may take for the workbook: the bound, and as much again
// for each MiB of the file, which no honest workbook comes near.
std::chrono::steady_clock::duration answerBound(const BatchJob &job, unsigned seconds) {
    std::error_code error;
    uintmax_t size = fs::file_size(utf8Path(job.input), error);
    // A size that cannot be read counts as zero, which leaves the plain bound. With 60 seconds, a
    // file of 3 MiB gets 60 * (1 + 3) = 240 seconds.
    if (error) size = 0;
    double mebibytes = static_cast<double>(size) / (1 << 20);
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(seconds * (1.0 + mebibytes)));
}

// Why nothing can be written into the output folder, once for the batch
// rather than once for each workbook; empty when it can be.
std::string outputFolderProblem(const std::string &folder) {
    std::string message;
    if (!makeFolders(utf8Path(folder), message)) return message;
    // Opening creates a temporary file in the folder, which proves that it can be written to;
    // discard removes that file, and .wbr-probe itself never comes into being.
    AtomicFile probe;
    if (!probe.open(utf8String(utf8Path(folder) / ".wbr-probe"), message)) return message;
    probe.discard();
    return {};
}

// The bar is taken off the terminal first, so that the message does not run into it.
void report(ProgressBar &progress, const std::string &message) {
    progress.clear();
    printError(message);
}

// A message about the job with its long paths (the workbook's, the
// target's and its folder's) cut short, so that it stays one readable line.
std::string shortened(std::string message, const BatchJob &job) {
    const std::string folder = utf8String(utf8Path(job.target).parent_path());
    // The folder comes last because it is the beginning of the target's path: replaced first, it
    // would keep the whole target from being found.
    for (const std::string *path : {&job.input, &job.target, &folder}) {
        std::string shown = abbreviatedPath(*path);
        if (shown.size() == path->size()) continue;
        // The search goes on behind the replacement, so a short form is not itself searched again.
        for (std::size_t at = message.find(*path); at != std::string::npos;
             at = message.find(*path, at + shown.size()))
            message.replace(at, path->size(), shown);
    }
    return message;
}

// Gives back the exit status for wrong usage, so that a caller can return the call itself.
int usageError(const std::string &message) {
    std::fprintf(stderr, "wbr convert: %s\nRun with --help for more information.\n",
                 terminalSafe(message).c_str());
    return 2;
}

// text written whole to file; false, told on stderr, when it cannot be.
bool writeWhole(const std::string &file, const std::string &text) {
    Output output;
    std::string message;
    if (output.open(file, message) && output.write(text, message) && output.finish(message))
        return true;
    printError(message);
    return false;
}

// The report's lines (those not empty), written whole to file.
bool writeReport(const std::string &file, const std::vector<std::string> &lines) {
    std::string text;
    for (const std::string &line : lines)
        if (!line.empty()) text += line + "\n";
    return writeWhole(file, text);
}

// One input converted into one file in this process.
int convertToFile(WorkbookAccess &access, const ConvertOptions &options, OutputFormat format) {
    const std::string &input = options.inputs.front();
    const bool spreadsheet = format == OutputFormat::Xlsx || format == OutputFormat::Ods;
    // The list goes straight to its file, whole, as wbr xlsx|ods writes it.
    ConversionResult result =
        convertWorkbook(access, format, false, input, options.output, options.csv,
                        spreadsheet ? options.fallbacksFile : std::string(),
                        !options.reportFile.empty(), options.markdownRegions);
    // Formats other than xlsx and ods get no list from the conversion. An empty file is written
    // for them after a success, so that the file asked for exists and holds nothing from an
    // earlier run.
    if (!options.fallbacksFile.empty() && !spreadsheet && result.ok &&
        !writeWhole(options.fallbacksFile, {}))
        return 1;
    if (!result.warning.empty()) printError(result.warning);
    if (!result.message.empty()) printError(withOptionHint(result.error, result.message));
    // A failed conversion is reported too; a report that cannot be written makes the exit status 1
    // even when the conversion succeeded.
    if (!options.reportFile.empty()) {
        ReportInput report;
        report.path = input;
        report.toolVersion = options.toolVersion;
        report.conversions.push_back(reportConversion(formatName(format), options.output, result));
        bool whole = true;
        if (!writeReport(options.reportFile, {ingestReportLine(access, report, whole)})) return 1;
    }
    return result.ok ? 0 : 1;
}

// What the summary and the exit status are made from. Inputs refused while the jobs were collected
// count as failed beside the jobs that failed later, and cells includes those that failed
// workbooks' answers give.
struct Tally {
    std::size_t converted = 0;
    std::size_t failed = 0;
    std::size_t upToDate = 0;
    std::size_t skipped = 0;
    uint64_t cells = 0;
    FallbackCounts fallbacks;  // xlsx and ods: summed over the workbooks
};

// Takes all four numbers or none: "12 0 3 1" gives 12 cells, 0 sheet names, 3 dates moved and 1
// date as text, while a field with fewer numbers leaves the counts as they were constructed.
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
    if (tally.skipped) line += std::to_string(tally.skipped) + " skipped, ";
    if (update) line += std::to_string(tally.upToDate) + " up to date, ";
    char rest[160];
    // Keeps the rates from dividing by zero when the clock shows no time passed; the seconds
    // printed are the measured ones.
    double time = std::max(seconds, 1e-9);
    std::snprintf(rest, sizeof rest, "%llu cells in %.2f s (%.1f workbooks/s, %.0f cells/s)",
                  static_cast<unsigned long long>(tally.cells), seconds,
                  static_cast<double>(tally.converted) / time,
                  static_cast<double>(tally.cells) / time);
    std::string fallbacks = fallbackSummary(tally.fallbacks);
    if (!fallbacks.empty()) fallbacks = "; in all " + fallbacks;
    std::fprintf(stderr, "%s%s%s\n", line.c_str(), rest, fallbacks.c_str());
}

// Failures of single workbooks are told and counted while the batch goes on; an output folder that
// cannot be written ends it before any worker is started.
int runBatch(const ConvertOptions &options, OutputFormat format) {
    auto start = std::chrono::steady_clock::now();
    std::vector<std::string> failures, skipped;
    std::vector<BatchJob> jobs =
        collectBatchJobs(options.inputs, options.output, format, failures, &skipped);
    Tally tally;
    tally.failed = failures.size();
    tally.skipped = skipped.size();
    bool showProgress = !options.quiet && standardErrorIsTerminal();
    for (const std::string &failure : failures) printError(failure);
    for (const std::string &skip : skipped) printError(skip);

    std::vector<BatchJob> pending;
    std::vector<std::string> reportLines;    // by job, in the batch's order
    std::vector<std::string> fallbackLines;  // likewise
    for (BatchJob &job : jobs) {
        // Moving a job out leaves its element in jobs, so jobs.empty() further down still tells
        // whether any workbook was found.
        if (options.update && upToDate(job, format))
            ++tally.upToDate;
        else
            pending.push_back(std::move(job));
    }
    // Not tried when everything is up to date, so such a run neither creates nor probes the
    // folder.
    if (!pending.empty()) {
        std::string problem = outputFolderProblem(options.output);
        if (!problem.empty()) {
            printError(problem);
            return 1;
        }
    }
    ProgressBar progress(showProgress, pending.size());
    if (!pending.empty()) {
        // Zero jobs asked for means one worker per available processor, but no more than there are
        // workbooks: 8 processors and 3 pending workbooks make 3 workers.
        std::size_t workers = options.jobs ? options.jobs : availableProcessors();
        workers = std::min(workers, pending.size());
        std::vector<std::string> args = options.workerArguments;
        args.push_back("convert-worker");
        std::unique_ptr<WorkerPool> pool =
            WorkerPool::create(workers, kConversionAnswerFields, std::move(args));
        // One request string serves the whole batch, since the format and its options are the same
        // for each job; only the two paths change from one message to the next.
        std::string request = formatName(format);
        if (format == OutputFormat::Csv)
            request = std::string(kCsvFolderRequest) + "/" + encodeCsvForm(options.csv);
        else if (format == OutputFormat::Markdown && !options.markdownRegions)
            request = kOneTableMarkdownRequest;
        const std::string extras =
            conversionExtras(!options.reportFile.empty(), !options.fallbacksFile.empty());
        // Sized before any job is handed out, because answers are stored by index in whatever
        // order they come.
        reportLines.resize(pending.size());
        fallbackLines.resize(pending.size());
        // What the report says of a job whose worker gave no answer.
        auto failedLine = [&](const BatchJob &job, const std::string &error) {
            // An empty line is left out by writeReport, so nothing needs to be built when no
            // report was asked for.
            if (options.reportFile.empty()) return std::string();
            ReportInput input;
            input.path = job.input;
            input.toolVersion = options.toolVersion;
            ConversionResult failed;
            failed.message = error;
            input.conversions.push_back(reportConversion(formatName(format), job.target, failed));
            return failedReportLine(input, error);
        };
        // One past the last job index, so it cannot be mistaken for a job; it marks a worker as
        // idle.
        const std::size_t none = pending.size();
        std::vector<std::size_t> running(workers, none);  // job per worker; none
        std::vector<std::chrono::steady_clock::time_point> deadline(workers);
        // next is the first job not yet handed out, and next == done + busy holds between the
        // steps: handing out raises next and busy, finishing moves one from busy to done, and
        // failJob raises next and done.
        std::size_t next = 0, done = 0, busy = 0;
        std::vector<bool> retired(workers, false);  // no process could be started there
        bool retiredSaid = false;
        // Forgets which job the worker had, so a caller must read running[worker] before calling
        // this.
        auto finish = [&](std::size_t worker) {
            running[worker] = none;
            --busy;
            ++done;
        };
        // For the job at next alone, before any worker has it: the report line goes to index next,
        // and busy is left as it is.
        auto failJob = [&](const BatchJob &job, const std::string &message) {
            report(progress, shortened(job.input, job) + ": " + message);
            reportLines[next] = failedLine(job, message);
            ++tally.failed;
            ++done;
            ++next;
        };
        progress.update(0, true);
        // Ends when every pending job is done, whether converted, refused, failed or timed out, so
        // each path below must count its job exactly once.
        while (done < pending.size()) {
            for (std::size_t worker = 0; worker < workers && next < pending.size(); ++worker) {
                if (running[worker] != none || retired[worker]) continue;
                std::string error;
                const BatchJob &job = pending[next];
                if (!pool->start(worker, error)) {
                    // Past a limit such as that of open files: the batch goes
                    // on with the workers it has, and says so once.
                    std::size_t alive = 0;
                    for (std::size_t other = 0; other < workers; ++other)
                        if (other != worker && pool->started(other)) ++alive;
                    // With no other process to take the job, it fails here with the reason.
                    // Leaving it in the queue would keep the loop going with nobody to do the
                    // work.
                    if (alive == 0) {
                        failJob(job, error);
                        continue;
                    }
                    // The job stays at next, so another worker takes it, in this round or once one
                    // is idle.
                    retired[worker] = true;
                    // The first time, later workers without a process are retired as well, to
                    // spare a failing start for each. With 8 workers and a failure at index 5
                    // while 0 to 4 run, 5, 6 and 7 are retired and the message speaks of 5
                    // processes.
                    if (!retiredSaid && worker + 1 < workers) {
                        for (std::size_t later = worker + 1; later < workers; ++later)
                            retired[later] = !pool->started(later);
                    }
                    if (!retiredSaid)
                        report(progress, "-j " + std::to_string(workers) + ": " +
                                             std::to_string(alive) +
                                             " worker processes could be started (" + error +
                                             "); going on with those");
                    retiredSaid = true;
                    continue;
                }
                // Only this job fails; the worker stays idle and is offered the next job in the
                // following round.
                if (!pool->send(worker, {request, job.input, job.target, extras}, error)) {
                    failJob(job, error);
                    continue;
                }
                // Counted from the moment the job was sent, so time spent waiting in the queue
                // does not use up the bound.
                deadline[worker] = std::chrono::steady_clock::now() +
                                   answerBound(job, options.workerTimeoutSeconds);
                running[worker] = next++;
                ++busy;
            }
            // A worker that does not answer in time is stopped, not waited for.
            auto now = std::chrono::steady_clock::now();
            for (std::size_t worker = 0; worker < workers; ++worker) {
                if (running[worker] == none || now < deadline[worker]) continue;
                const BatchJob &job = pending[running[worker]];
                // The line is stored while running still holds the job's index, which finish
                // overwrites. The stopped worker then counts as idle and goes through start again
                // before its next job.
                reportLines[running[worker]] =
                    failedLine(job, "no answer from its converting process in time; stopped");
                pool->stop(worker);
                finish(worker);
                ++tally.failed;
                report(progress, shortened(job.input, job) +
                                     ": no answer from its converting process within " +
                                     std::to_string(options.workerTimeoutSeconds) +
                                     " s and as many again per MiB of the workbook; it was "
                                     "stopped (raise the bound with --worker-timeout or "
                                     "WBR_WORKER_TIMEOUT)");
            }
            WorkerPool::Answer answer;
            // With no worker busy there is no answer to wait for, as when each job handed out this
            // round failed or ran out of time. Otherwise the wait ends after 200 ms at the latest,
            // so that deadlines are checked and the bar moves even while all workers are silent.
            if (busy == 0 || !pool->wait(kProgressTickMs, answer)) {
                progress.update(done);
                continue;
            }
            // Read before finish clears it; the answer names only the worker, not the job.
            const std::size_t jobIndex = running[answer.worker];
            const BatchJob &job = pending[jobIndex];
            finish(answer.worker);
            // A worker that ended gave no fields, so its line is built here; otherwise the
            // worker's own line, field 4, is taken over.
            reportLines[jobIndex] =
                answer.ended ? failedLine(job, answer.reason) : answer.fields[4];
            if (answer.ended) {
                report(progress, shortened(job.input, job) + ": " + answer.reason);
                ++tally.failed;
            } else if (answer.fields[0] == "ok") {
                ++tally.converted;
                tally.cells += std::strtoull(answer.fields[1].c_str(), nullptr, 10);
                tally.fallbacks += parseFallbacks(answer.fields[5]);
                // Kept by job and not appended, so that the list follows the batch's order and not
                // the order of the answers.
                fallbackLines[jobIndex] = std::move(answer.fields[6]);
                if (!answer.fields[3].empty()) report(progress, shortened(answer.fields[3], job));
                if (!answer.fields[2].empty()) report(progress, shortened(answer.fields[2], job));
            } else {
                report(progress, shortened(answer.fields[2], job));
                ++tally.failed;
                tally.cells += std::strtoull(answer.fields[1].c_str(), nullptr, 10);
            }
            progress.update(done);
        }
        progress.update(done, true);
    }
    progress.clear();
    // Said only when nothing was found and nothing failed; a missing input has then been told
    // already, and this line would mislead.
    if (jobs.empty() && failures.empty() && tally.upToDate == 0)
        std::fprintf(stderr, "wbr: no .wb1, .wb2 or .wb3 workbooks in the inputs\n");
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!options.quiet) printSummary(tally, options.update, seconds);
    // Written after failures too, with their lines in place. When no job was pending, the report
    // becomes an empty file.
    if (!options.reportFile.empty() && !writeReport(options.reportFile, reportLines)) return 1;
    if (!options.fallbacksFile.empty()) {
        std::string text;
        for (const std::string &lines : fallbackLines) text += lines;
        if (!writeWhole(options.fallbacksFile, text)) return 1;
    }
    // Skipped inputs and workbooks that were up to date do not count as failures.
    return tally.failed ? 1 : 0;
}

}  // namespace

// Settles the cases in order, each test relying on those before it: standard output, one input
// into one file, then what is left as a batch into a folder.
int runConvert(WorkbookAccess &access, const ConvertOptions &options) {
    const std::string &output = options.output;
    bool several = options.inputs.size() > 1;
    bool stdinGiven = std::any_of(options.inputs.begin(), options.inputs.end(), isStandardInput);
    std::error_code error;
    fs::file_status outputStatus = fs::status(utf8Path(output), error);
    // A trailing slash names a folder even before it exists, as "out/" does; plain "out" counts as
    // one only when it is already a folder.
    bool folderNamed =
        !output.empty() && (!utf8Path(output).has_filename() || fs::is_directory(outputStatus));
    // An input that does not exist is no folder and so counts as a file; the conversion then tells
    // what is wrong with it.
    bool singleInputFile =
        !several &&
        (stdinGiven || !fs::is_directory(fs::status(utf8Path(options.inputs.front()), error)));

    bool toStdout = output == "-";
    if (toStdout && (several || !singleInputFile || !options.format))
        return usageError("standard output (-o -) takes one workbook and --to");
    // "-o b.csv" means a file because of its extension. "-o out" means a folder, even with --to,
    // except for standard input with --to, which is written into a file of that name.
    if (singleInputFile && !folderNamed &&
        (toStdout || utf8Path(output).has_extension() || (stdinGiven && options.format))) {
        // A format given with --to goes before the extension, so "-o b.csv" with --to json writes
        // JSON into b.csv.
        std::optional<OutputFormat> format =
            options.format ? options.format : formatOfFileName(output);
        if (!format)
            return usageError(
                "cannot tell the format of " + output +
                " from its extension (.csv, .json, .jsonl, .html, .htm, .md, .xlsx, .ods); "
                "give --to, or a folder");
        return convertToFile(access, options, *format);
    }
    // Reached when standard input comes with other inputs, when the output is a folder, or when
    // neither an extension nor --to tells the format.
    if (stdinGiven)
        return usageError("standard input (\"-\") converts into one file: give -o FILE");
    if (fs::exists(outputStatus) && !fs::is_directory(outputStatus))
        return usageError(output + " is not a folder");
    // The folder's name tells no format, so Markdown is used when none is given.
    return runBatch(options, options.format.value_or(OutputFormat::Markdown));
}

}  // namespace wbrcli
