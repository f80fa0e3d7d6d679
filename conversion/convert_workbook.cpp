/*
 * Converts one workbook into one target and gathers counts, notes and errors in a single
 * ConversionResult. convertWorkbook calls convertInto, which opens the input, then either writes a
 * single file through the writer of the format or hands a folder of CSV files to writeCsvFolder.
 * One OutputBudget, made from the input's size, is shared by the target or the sheet files and by
 * the list of fallbacks. The CSV folder gets a marker of sizes and names as its last file, which
 * csvFolderComplete checks against the disk.
 */
#include "conversion/convert_workbook.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "conversion/csv_grid.h"
#include "conversion/file_names.h"
#include "conversion/ods_writer.h"
#include "conversion/standard_input.h"
#include "conversion/utf8_path.h"
#include "conversion/workbook_writers.h"
#include "conversion/xlsx_writer.h"

namespace wbrconv {

namespace fs = std::filesystem;

bool makeFolders(const fs::path &folder, std::string &message) {
    // The parent of a bare file name such as "out.csv" is an empty path: there is nothing to
    // create.
    if (folder.empty()) return true;
    std::error_code error;
    if (fs::is_directory(folder, error)) return true;
    // One folder after the other from the top, in one path that grows:
    // create_directories would hold a copy of the path for each level.
    fs::path made;
    for (const fs::path &part : folder) {
        made /= part;
        if (fs::is_directory(made, error)) continue;
        std::error_code again;
        // create_directory returns false for a folder that came into being since the check above,
        // perhaps made by another worker; the second look accepts it. That look has its own error
        // code, so that the reason of a failed creation is kept for the message.
        if (fs::create_directory(made, error) || fs::is_directory(made, again)) continue;
        if (!error) error = std::make_error_code(std::errc::not_a_directory);
        message =
            abbreviatedPath(utf8String(folder)) + ": cannot create the folder: " + error.message();
        return false;
    }
    return true;
}

namespace {

// The sheet's file, created anew in the folder under the name the sheet
// claims, or the next free one where the file system holds that name already
// (as one that ignores case holds "a.csv" once "A.csv" is there).
int createSheetFile(FreshFolder &folder, UniqueNames &names, const std::string &stem,
                    std::string &name, std::string &message) {
    for (int attempt = 0; attempt < 1000; ++attempt) {
        name = names.claim(stem, ".csv");
        bool exists = false;
        int fd = folder.createFile(name, exists, message);
        // Only a name already taken is worth another claim; a different failure would meet the
        // next name too, so it ends the loop with createFile's message.
        if (fd >= 0 || !exists) return fd;
    }
    message = "cannot write " + folder.pathOf(name) + ": no free name";
    return -1;
}

// Every sheet read and written, one at a time, into a hidden folder beside
// the target, each file closed once written; the folder, with the marker that
// lists its files last, then replaces the target whole.
bool writeCsvFolder(hostkit::Workbook &workbook, const std::string &input,
                    const std::string &folderName, const CsvForm &form, OutputBudget &budget,
                    ConversionResult &result) {
    FreshFolder folder;
    if (!makeFolders(utf8Path(folderName).parent_path(), result.message) ||
        !folder.open(folderName, result.message))
        return false;
    UniqueNames names;
    std::string marker = std::string(kCsvFolderMarkerHeading) + "\n";
    const auto &sheets = workbook.sheets();
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        CsvGrid grid(form);
        WriteResult written;
        bool read = readCsvGrid(workbook, i, grid, written);
        // Added before the outcome is looked at, so the cells counted up to a failed read are in
        // the total too.
        result.cells += written.cells;
        if (!read) {
            result.message = inputName(input) + ": " + written.message;
            result.error = written.error;
            return false;
        }
        std::string stem = safeFileStem(sheets[i].name, "sheet-" + std::to_string(i + 1));
        std::string name;
        int fd = createSheetFile(folder, names, stem, name, result.message);
        if (fd < 0) return false;
        Output output;
        output.openCreated(fd, folder.pathOf(name));
        output.setBudget(&budget);
        // The budget runs on over all sheets, so one file's size is the difference: 1000 used
        // before and 1250 after gives the marker line "250", a tab and the name.
        uint64_t before = budget.used();
        if (!writeCsvGrid(workbook, i, grid, output, written) || !output.finish(written.message)) {
            // Writing can also fail on the workbook's side. Only then is the input named here; a
            // message about the output stays as it is, and convertWorkbook puts the input before
            // it.
            result.message =
                written.readFailed ? inputName(input) + ": " + written.message : written.message;
            return false;
        }
        marker += std::to_string(budget.used() - before) + "\t" + name + "\n";
    }
    bool exists = false;
    int fd = folder.createFile(kCsvFolderMarker, exists, result.message);
    if (fd < 0) {
        if (exists) result.message = folder.pathOf(kCsvFolderMarker) + ": is there already";
        return false;
    }
    Output output;
    output.openCreated(fd, folder.pathOf(kCsvFolderMarker));
    // The order matters: && stops at the first failure, so the folder is committed only once the
    // marker is written and finished.
    return output.write(marker, result.message) && output.finish(result.message) &&
           folder.commit(result.message);
}

}  // namespace

bool csvFolderComplete(const std::string &folder, fs::file_time_type notBefore) {
    fs::path path = utf8Path(folder);
    std::error_code error;
    // A folder without a marker ends here, as its time cannot be read. Only the marker's time is
    // compared, not those of the listed files.
    fs::file_time_type written = fs::last_write_time(path / kCsvFolderMarker, error);
    if (error || written < notBefore) return false;
    std::ifstream marker(path / kCsvFolderMarker, std::ios::binary);
    std::string line;
    if (!std::getline(marker, line) || line != kCsvFolderMarkerHeading) return false;
    while (std::getline(marker, line)) {
        // The first tab ends the size; whatever follows it belongs to the name.
        std::size_t tab = line.find('\t');
        if (tab == std::string::npos) return false;
        uintmax_t size = fs::file_size(path / utf8Path(line.substr(tab + 1)), error);
        // Sizes are compared as text, so the marker must hold plain digits: "0250" does not match
        // a file of 250 bytes.
        if (error || std::to_string(size) != line.substr(0, tab)) return false;
    }
    // The loop also stops when reading the marker fails; only one read to its end counts as
    // complete.
    return marker.eof();
}

namespace {

// result.ok starts out false, so each early return here reports a failure without setting it.
ConversionResult convertInto(WorkbookAccess &access, OutputFormat format, bool csvFolder,
                             const std::string &input, const std::string &target,
                             const CsvForm &csv, const std::string &fallbacksFile,
                             bool keepFallbacks, bool markdownRegions) {
    ConversionResult result;
    std::string message;
    std::unique_ptr<hostkit::Workbook> workbook = access.openInput(input, message, &result.error);
    if (!workbook) {
        result.message = inputName(input) + ": " + message;
        return result;
    }
    if (!workbook->warning().empty())
        result.warning = inputName(input) + ": warning: " + workbook->warning();
    result.sheets = workbook->sheets().size();
    std::vector<std::size_t> indices;
    if (!chooseSheets(*workbook, {}, indices, message)) {
        result.message = inputName(input) + ": " + message;
        return result;
    }
    OutputBudget budget = outputBudgetFor(workbook->inputBytes());
    // The folder branch comes before output.open, since target names a folder here and
    // writeCsvFolder creates the folders above it itself.
    if (format == OutputFormat::Csv && csvFolder) {
        result.ok = writeCsvFolder(*workbook, input, target, csv, budget, result);
        return result;
    }
    if (!makeFolders(utf8Path(target).parent_path(), result.message)) return result;
    Output output;
    if (!output.open(target, result.message)) return result;
    output.setBudget(&budget);
    WriteResult written;
    bool ok = false;
    switch (format) {
        case OutputFormat::Csv:
            ok = writeCsvSheet(*workbook, 0, csv, output, written);
            // With ok set, the message is a note and no error: a workbook of 3 sheets still
            // converts, but the user learns that two were left out.
            if (ok && indices.size() > 1)
                written.message = inputName(input) + ": " + std::to_string(indices.size()) +
                                  " sheets; " + target +
                                  " holds the first (give a folder for every sheet)";
            break;
        case OutputFormat::Json:
            ok = writeJsonLines(*workbook, indices, false, output, written);
            break;
        case OutputFormat::Html: {
            // The title is the file name without its folders; standard input has no path to take
            // one from.
            std::string title =
                isStandardInput(input) ? inputName(input) : utf8String(utf8Path(input).filename());
            ok = writeHtmlPage(*workbook, indices, title, output, written);
            break;
        }
        case OutputFormat::Markdown:
            ok = writeMarkdown(*workbook, indices, markdownRegions, output, written);
            break;
        case OutputFormat::Xlsx:
        case OutputFormat::Ods: {
            // Declared before fallbacks, which gets a pointer to it: locals are destroyed in
            // reverse order, so the list's output outlives its user.
            Output listOutput;
            const bool listed = !fallbacksFile.empty();
            if (listed && !listOutput.open(fallbacksFile, result.message)) return result;
            listOutput.setBudget(&budget);
            FallbackList fallbacks(listed ? &listOutput : nullptr, inputName(input));
            if (keepFallbacks) fallbacks.keepEntries(&budget);
            ok = format == OutputFormat::Xlsx
                     ? writeXlsx(*workbook, indices, output, fallbacks, written)
                     : writeOds(*workbook, indices, OdsOptions{}, output, fallbacks, written);
            // The list is finished only after the target was written, and failing to finish it
            // fails the whole conversion.
            if (ok && listed) ok = listOutput.finish(written.message);
            // Counts are taken even when the writer failed; the kept entries below only on
            // success.
            result.fallbacks = fallbacks.counts();
            if (ok && keepFallbacks) {
                result.fallbackEntries = fallbacks.kept();
                result.fallbackLines = fallbacks.keptLines();
                result.fallbacksCut = fallbacks.cut();
            }
            // Replaces whatever message the writer left; without fallbacks the note is empty.
            if (ok) written.message = fallbackNote(inputName(input), result.fallbacks);
            break;
        }
    }
    result.ok = ok;
    result.cells = written.cells;
    result.error = written.error;
    // readFailed tells a fault of the workbook from one of the output, whose message does not get
    // the input's name here.
    result.message =
        written.readFailed ? inputName(input) + ": " + written.message : written.message;
    return result;
}

}  // namespace

ConversionResult convertWorkbook(WorkbookAccess &access, OutputFormat format, bool csvFolder,
                                 const std::string &input, const std::string &target,
                                 const CsvForm &csv, const std::string &fallbacksFile,
                                 bool keepFallbacks, bool markdownRegions) {
    ConversionResult result = convertInto(access, format, csvFolder, input, target, csv,
                                          fallbacksFile, keepFallbacks, markdownRegions);
    // Every failure names the workbook, also one of the output alone.
    const std::string named = inputName(input) + ": ";
    // Comparing the start keeps the name from appearing twice, as most paths above have added it.
    // Successful results are left alone: their message may be empty or a note.
    if (!result.ok && result.message.compare(0, named.size(), named) != 0)
        result.message = named + result.message;
    return result;
}

std::string fallbackNote(const std::string &input, const FallbackCounts &counts) {
    std::string summary = fallbackSummary(counts);
    // No fallbacks must give an empty string, not a bare "INPUT: ", as callers show a message that
    // is not empty.
    return summary.empty() ? summary : input + ": " + summary;
}

}  // namespace wbrconv
