/*
 * Plans batch conversions and carries them out through wbrconv, reporting each outcome as plain
 * text and counts. planConversions pairs inputs with targets; convertWorkbook converts a file by
 * path through the Library's access, while convertBook writes a Book that is already open. Both
 * converters hold the reader lock during the work, the first directly and the second through
 * withWorkbook, and both pass reader errors through failureOf so that its hints reach the message.
 */
#include "conversion.h"

#include "conversion/batch_plan.h"
#include "conversion/convert_workbook.h"
#include "conversion/ods_writer.h"
#include "conversion/output_format.h"
#include "conversion/utf8_path.h"
#include "conversion/workbook_writers.h"
#include "conversion/xlsx_writer.h"

namespace wbrpy {

namespace {

// wbr's messages start with the name of the file they concern.
std::pair<std::string, std::string> splitNamed(const std::string &message,
                                               const std::string &name) {
    // The known name is tried first because a name may itself hold ": ". With name "a: b.xls", the
    // message "a: b.xls: truncated" gives "a: b.xls" and "truncated"; cutting at the first colon
    // would give "a". A message without ": " comes back whole with an empty name.
    std::string prefix = name + ": ";
    if (!name.empty() && message.compare(0, prefix.size(), prefix) == 0)
        return {name, message.substr(prefix.size())};
    std::size_t colon = message.find(": ");
    if (colon == std::string::npos) return {std::string(), message};
    return {message.substr(0, colon), message.substr(colon + 2)};
}

}  // namespace

bool knownFormat(const std::string &format) { return wbrconv::formatNamed(format).has_value(); }

std::vector<std::pair<std::string, std::string>> planConversions(
    const std::vector<std::string> &inputs, const std::string &outputFolder,
    const std::string &format, std::vector<std::pair<std::string, std::string>> &failures,
    std::vector<std::pair<std::string, std::string>> *skipped) {
    std::vector<std::string> problems, passedBy;
    // A format name that is not known is planned as Markdown here, not refused; knownFormat lets a
    // caller check first.
    std::vector<wbrconv::BatchJob> jobs = wbrconv::collectBatchJobs(
        inputs, outputFolder,
        wbrconv::formatNamed(format).value_or(wbrconv::OutputFormat::Markdown), problems,
        &passedBy);
    if (skipped)
        for (const std::string &skip : passedBy) {
            // The last marker counts, so a path that contains the same text stays whole. The
            // marker is 11 characters long: "a.txt: skipped: empty" gives "a.txt" and "empty".
            std::size_t reason = skip.rfind(": skipped: ");
            if (reason == std::string::npos)
                skipped->emplace_back(std::string(), skip);
            else
                skipped->emplace_back(skip.substr(0, reason), skip.substr(reason + 11));
        }
    for (const std::string &problem : problems) {
        std::string named;
        // The comparison includes the ": " after the input, so "a.xls" does not match a problem
        // about "a.xlsx". If no input matches, named stays empty and splitNamed cuts at the first
        // ": ".
        for (const std::string &input : inputs)
            if (problem.compare(0, input.size() + 2, input + ": ") == 0) named = input;
        failures.push_back(splitNamed(problem, named));
    }
    std::vector<std::pair<std::string, std::string>> pairs;
    for (wbrconv::BatchJob &job : jobs) pairs.emplace_back(job.input, job.target);
    return pairs;
}

Conversion convertWorkbook(Library &library, const std::string &input, const std::string &format,
                           const std::string &target, const wbrconv::CsvForm &csv, bool regions) {
    Conversion conversion;
    std::optional<wbrconv::OutputFormat> known = wbrconv::formatNamed(format);
    if (!known) {
        conversion.error = "no format \"" + format + "\"";
        return conversion;
    }
    wbrconv::ConversionResult result;
    {
        // Library::access may be used only under the reader lock, so it is held for the whole
        // conversion and released before the messages are taken apart.
        std::lock_guard<std::mutex> lock(readerLock());
        result = wbrconv::convertWorkbook(library.access(), *known, true, input, target, csv, {},
                                          false, regions);
    }
    conversion.ok = result.ok;
    conversion.sheets = result.sheets;
    conversion.cells = result.cells;
    conversion.fallbacks = result.fallbacks;
    if (!result.warning.empty()) {
        // The file name comes off first, as "warning: " (9 characters) can only be matched at the
        // start: "a.xls: warning: cut short" becomes "cut short".
        conversion.warning = splitNamed(result.warning, input).second;
        if (conversion.warning.compare(0, 9, "warning: ") == 0) conversion.warning.erase(0, 9);
    }
    if (!result.ok)
        conversion.error =
            failureOf(result.error, splitNamed(result.message, input).second).message;
    return conversion;
}

Conversion convertBook(Book &book, const std::string &format, const std::string &target) {
    Conversion conversion;
    const std::optional<wbrconv::OutputFormat> known = wbrconv::formatNamed(format);
    if (!known || (*known != wbrconv::OutputFormat::Xlsx && *known != wbrconv::OutputFormat::Ods)) {
        conversion.error = "no spreadsheet format \"" + format + "\"";
        return conversion;
    }
    Failure failure;
    // The lambda runs under the reader lock, so it works on the workbook it is given and must not
    // call Book methods that lock.
    const bool done = book.withWorkbook(
        [&](hostkit::Workbook &workbook) {
            conversion.sheets = workbook.sheets().size();
            std::vector<std::size_t> indices;
            std::string message;
            if (!wbrconv::chooseSheets(workbook, {}, indices, message)) {
                conversion.error = message;
                return false;
            }
            // Declared before output, which is given its address, so the budget outlives it.
            wbrconv::OutputBudget budget = wbrconv::outputBudgetFor(workbook.inputBytes());
            // Folders and file are made only after the sheets are chosen, so a failed choice
            // leaves the target untouched. The parent folder has to be there before output.open.
            if (!wbrconv::makeFolders(wbrconv::utf8Path(target).parent_path(), conversion.error))
                return false;
            wbrconv::Output output;
            if (!output.open(target, conversion.error)) return false;
            output.setBudget(&budget);
            wbrconv::FallbackList fallbacks;
            wbrconv::WriteResult written;
            const bool ok = *known == wbrconv::OutputFormat::Xlsx
                                ? wbrconv::writeXlsx(workbook, indices, output, fallbacks, written)
                                : wbrconv::writeOds(workbook, indices, wbrconv::OdsOptions{},
                                                    output, fallbacks, written);
            conversion.cells = written.cells;
            // A failed read goes through failureOf for its hints; other failures keep the writer's
            // own message.
            if (!ok)
                conversion.error = written.readFailed
                                       ? failureOf(written.error, written.message).message
                                       : written.message;
            return ok;
        },
        &failure);
    conversion.ok = done;
    // On a closed book the lambda never runs and conversion.error is still empty, so the reason
    // comes from failure; a reason set by the lambda is kept.
    if (!done && conversion.error.empty()) conversion.error = failure.message;
    return conversion;
}

}  // namespace wbrpy
