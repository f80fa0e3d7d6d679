#include "cli/commands.h"

#include <cstdio>
#include <filesystem>

#include "cli/atomic_output.h"
#include "cli/csv_grid.h"
#include "cli/file_names.h"
#include "cli/html_page.h"
#include "cli/json_lines.h"
#include "cli/text_encoding.h"

namespace wbrcli {

namespace {

void fail(const std::string &file, const std::string &message) {
    std::fprintf(stderr, "wbr: %s: %s\n", file.c_str(), message.c_str());
}

void fail(const std::string &message) { std::fprintf(stderr, "wbr: %s\n", message.c_str()); }

// A sheet name on one line of the listing.
std::string listedName(const std::string &name1252) {
    std::string name = utf8From1252(name1252);
    for (char &ch : name)
        if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F) ch = ' ';
    return name;
}

std::string sheetLabel(const hostkit::Workbook &workbook, std::size_t index) {
    const std::string &name = workbook.sheets()[index].name;
    return name.empty() ? "sheet " + std::to_string(index + 1)
                        : "sheet \"" + utf8From1252(name) + "\"";
}

// Opens the workbook; says why on stderr when it cannot.
std::unique_ptr<hostkit::Workbook> openWorkbook(WorkbookAccess &access, const std::string &file) {
    std::string message;
    std::unique_ptr<hostkit::Workbook> workbook = access.open(file, message);
    if (!workbook) fail(file, message);
    return workbook;
}

// Opens the output; says why on stderr when it cannot.
bool openOutput(Output &output, const std::string &path) {
    std::string message;
    if (output.open(path, message)) return true;
    fail(message);
    return false;
}

bool readGrid(hostkit::Workbook &workbook, std::size_t index, CsvGrid &grid, std::string &message) {
    return readSheet(
        workbook, index,
        [&](const SheetElement &element) {
            grid.add(element);
            return true;
        },
        message);
}

bool writeGrid(const CsvGrid &grid, Output &output, std::string &message) {
    return grid.write([&](std::string_view piece) { return output.write(piece, message); });
}

int writeAllSheets(hostkit::Workbook &workbook, const CsvOptions &options) {
    std::error_code error;
    std::filesystem::file_status existing = std::filesystem::status(options.allDir, error);
    if (std::filesystem::exists(existing) && !std::filesystem::is_directory(existing)) {
        fail(options.allDir, "is not a folder");
        return 1;
    }
    std::filesystem::create_directories(options.allDir, error);
    if (error) {
        fail(options.allDir, "cannot create the folder: " + error.message());
        return 1;
    }
    int status = 0;
    UniqueNames names;
    const auto &sheets = workbook.sheets();
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        std::string stem = safeFileStem(sheets[i].name, "sheet-" + std::to_string(i + 1));
        std::string target = (std::filesystem::path(options.allDir) / names.claim(stem, ".csv"));
        CsvGrid grid;
        std::string message;
        if (!readGrid(workbook, i, grid, message)) {
            fail(options.file, sheetLabel(workbook, i) + ": " + message);
            status = 1;
            continue;
        }
        Output output;
        if (!output.open(target, message) || !writeGrid(grid, output, message) ||
            !output.finish(message)) {
            fail(message);
            status = 1;
            continue;
        }
        std::printf("%s\n", target.c_str());
    }
    return status;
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
            if (files.size() > 1) lines += file + "\t";
            lines += std::to_string(i + 1) + "\t" + listedName(sheets[i].name) + "\t" +
                     std::to_string(sheets[i].offset) + "\n";
        }
        std::fputs(lines.c_str(), stdout);
    }
    if (std::fflush(stdout) != 0) {
        fail("cannot write to standard output");
        status = 1;
    }
    return status;
}

int runCsv(WorkbookAccess &access, const CsvOptions &options) {
    std::unique_ptr<hostkit::Workbook> workbook = openWorkbook(access, options.file);
    if (!workbook) return 1;
    if (workbook->sheets().empty()) {
        fail(options.file, "the workbook has no sheets");
        return 1;
    }
    if (!options.allDir.empty()) return writeAllSheets(*workbook, options);

    std::string message;
    long index = 0;
    if (!options.sheet.empty()) {
        index = findSheet(*workbook, options.sheet, message);
        if (index < 0) {
            fail(options.file, message);
            return 1;
        }
    }
    Output output;
    if (!openOutput(output, options.output)) return 1;
    CsvGrid grid;
    if (!readGrid(*workbook, static_cast<std::size_t>(index), grid, message)) {
        fail(options.file, sheetLabel(*workbook, static_cast<std::size_t>(index)) + ": " + message);
        return 1;
    }
    if (!writeGrid(grid, output, message) || !output.finish(message)) {
        fail(message);
        return 1;
    }
    return 0;
}

int runJson(WorkbookAccess &access, const std::string &file, const std::string &outputPath,
            bool full) {
    std::unique_ptr<hostkit::Workbook> workbook = openWorkbook(access, file);
    Output output;
    if (!workbook || !openOutput(output, outputPath)) return 1;
    std::string message;
    const auto &sheets = workbook->sheets();
    std::string writeError;
    std::string line;
    LeanJson lean;
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        auto number = static_cast<uint32_t>(i + 1);
        if (!full) {
            line.clear();
            LeanJson::appendSheet(line, number, sheets[i].name);
            if (!output.write(line, writeError)) {
                fail(writeError);
                return 1;
            }
        }
        bool read = readSheet(
            *workbook, i,
            [&](const SheetElement &element) {
                line.clear();
                if (full) {
                    appendElementJson(line, number, sheets[i].name, element);
                    line.push_back('\n');
                } else {
                    lean.appendElement(line, number, sheets[i].name, element);
                }
                return output.write(line, writeError);
            },
            message);
        if (!writeError.empty()) {
            fail(writeError);
            return 1;
        }
        if (!read) {
            fail(file, sheetLabel(*workbook, i) + ": " + message);
            return 1;
        }
    }
    if (!output.finish(message)) {
        fail(message);
        return 1;
    }
    return 0;
}

int runHtml(WorkbookAccess &access, const std::string &file, const std::string &outputPath) {
    std::unique_ptr<hostkit::Workbook> workbook = openWorkbook(access, file);
    Output output;
    if (!workbook || !openOutput(output, outputPath)) return 1;
    std::string message;
    HtmlPage page(std::filesystem::path(file).filename().string());
    const auto &sheets = workbook->sheets();
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        page.beginSheet(sheets[i].name);
        bool read = readSheet(
            *workbook, i,
            [&](const SheetElement &element) {
                page.add(element);
                return true;
            },
            message);
        if (!read) {
            fail(file, sheetLabel(*workbook, i) + ": " + message);
            return 1;
        }
    }
    if (!output.write(page.finish(), message) || !output.finish(message)) {
        fail(message);
        return 1;
    }
    return 0;
}

}  // namespace wbrcli
