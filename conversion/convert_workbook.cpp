#include "conversion/convert_workbook.h"

#include <filesystem>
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

namespace {

std::unique_ptr<hostkit::Workbook> openInput(WorkbookAccess &access, const std::string &input,
                                             std::string &message) {
    if (!isStandardInput(input)) return access.open(input, message);
    const std::vector<uint8_t> *bytes = standardInputBytes(message);
    return bytes ? access.openBytes(*bytes, message) : nullptr;
}

bool makeFolders(const fs::path &folder, std::string &message) {
    if (folder.empty()) return true;
    std::error_code error;
    fs::create_directories(folder, error);
    if (!error) return true;
    message = utf8String(folder) + ": cannot create the folder: " + error.message();
    return false;
}

// Every sheet read into its own pending file in the folder; the files
// replace their targets only once all sheets were read and written.
bool writeCsvFolder(hostkit::Workbook &workbook, const std::string &input,
                    const std::string &folder, bool values, ConversionResult &result) {
    std::error_code error;
    fs::file_status existing = fs::status(utf8Path(folder), error);
    if (fs::exists(existing) && !fs::is_directory(existing)) {
        result.message = folder + ": is not a folder";
        return false;
    }
    bool created = !fs::exists(existing);
    if (!makeFolders(utf8Path(folder), result.message)) return false;
    std::vector<std::unique_ptr<AtomicFile>> files;
    UniqueNames names;
    const auto &sheets = workbook.sheets();
    bool ok = true;
    for (std::size_t i = 0; i < sheets.size() && ok; ++i) {
        CsvGrid grid;
        std::string message, scratch;
        bool read = readSheet(
            workbook, i,
            [&](const SheetElement &element) {
                if (element.kind == static_cast<uint32_t>(SheetElementKind::Cell)) ++result.cells;
                addCsvElement(grid, workbook, element, values, scratch);
                return true;
            },
            message);
        if (!read) {
            result.message = inputName(input) + ": " + sheetLabel(workbook, i) + ": " + message;
            ok = false;
            break;
        }
        std::string stem = safeFileStem(sheets[i].name, "sheet-" + std::to_string(i + 1));
        auto file = std::make_unique<AtomicFile>();
        ok = file->open(utf8String(utf8Path(folder) / utf8Path(names.claim(stem, ".csv"))),
                        result.message) &&
             grid.write([&](std::string_view piece) { return file->write(piece, result.message); });
        files.push_back(std::move(file));
    }
    for (auto &file : files)
        if (ok) ok = file->commit(result.message);
    if (!ok) {
        files.clear();
        if (created) fs::remove(utf8Path(folder), error);  // only when still empty
    }
    return ok;
}

}  // namespace

ConversionResult convertWorkbook(WorkbookAccess &access, OutputFormat format, bool csvFolder,
                                 const std::string &input, const std::string &target,
                                 bool csvValues, const std::string &fallbacksFile) {
    ConversionResult result;
    std::string message;
    std::unique_ptr<hostkit::Workbook> workbook = openInput(access, input, message);
    if (!workbook) {
        result.message = inputName(input) + ": " + message;
        return result;
    }
    result.sheets = workbook->sheets().size();
    std::vector<std::size_t> indices;
    if (!chooseSheets(*workbook, {}, indices, message)) {
        result.message = inputName(input) + ": " + message;
        return result;
    }
    if (format == OutputFormat::Csv && csvFolder) {
        result.ok = writeCsvFolder(*workbook, input, target, csvValues, result);
        return result;
    }
    if (!makeFolders(utf8Path(target).parent_path(), result.message)) return result;
    Output output;
    if (!output.open(target, result.message)) return result;
    WriteResult written;
    bool ok = false;
    switch (format) {
        case OutputFormat::Csv:
            ok = writeCsvSheet(*workbook, 0, output, written, csvValues);
            if (ok && indices.size() > 1)
                written.message = inputName(input) + ": " + std::to_string(indices.size()) +
                                  " sheets; " + target +
                                  " holds the first (give a folder for every sheet)";
            break;
        case OutputFormat::Json:
            ok = writeJsonLines(*workbook, indices, false, output, written);
            break;
        case OutputFormat::Html: {
            std::string title =
                isStandardInput(input) ? inputName(input) : utf8String(utf8Path(input).filename());
            ok = writeHtmlPage(*workbook, indices, title, output, written);
            break;
        }
        case OutputFormat::Markdown: ok = writeMarkdown(*workbook, indices, output, written); break;
        case OutputFormat::Xlsx:
        case OutputFormat::Ods: {
            Output listOutput;
            const bool listed = !fallbacksFile.empty();
            if (listed && !listOutput.open(fallbacksFile, result.message)) return result;
            FallbackList fallbacks(listed ? &listOutput : nullptr, inputName(input));
            ok = format == OutputFormat::Xlsx
                     ? writeXlsx(*workbook, indices, output, fallbacks, written)
                     : writeOds(*workbook, indices, OdsOptions{}, output, fallbacks, written);
            if (ok && listed) ok = listOutput.finish(written.message);
            result.fallbacks = fallbacks.counts();
            if (ok) written.message = fallbackNote(inputName(input), result.fallbacks);
            break;
        }
    }
    result.ok = ok;
    result.cells = written.cells;
    result.message =
        written.readFailed ? inputName(input) + ": " + written.message : written.message;
    return result;
}

std::string fallbackNote(const std::string &input, const FallbackCounts &counts) {
    std::string summary = fallbackSummary(counts);
    return summary.empty() ? summary : input + ": " + summary;
}

}  // namespace wbrconv
