#include "conversion.h"

#include <filesystem>

#include "cli/atomic_output.h"
#include "cli/csv_grid.h"
#include "cli/file_names.h"
#include "cli/html_page.h"
#include "cli/json_lines.h"
#include "cli/text_encoding.h"

namespace wbrpy {

namespace {

bool isCell(const SheetElement &element) {
    return element.kind == static_cast<uint32_t>(SheetElementKind::Cell);
}

// As wbr names a sheet in its messages.
std::string sheetLabel(const Book &book, std::size_t index) {
    const std::string &name = book.sheets()[index].name;
    return name.empty() ? "sheet " + std::to_string(index + 1)
                        : "sheet \"" + wbrcli::utf8From1252(name) + "\"";
}

bool failSheet(Conversion &result, const Book &book, std::size_t index, const Failure &failure) {
    result.failure = {failure.kind, sheetLabel(book, index) + ": " + failure.message};
    return false;
}

bool failOutput(Conversion &result, const std::string &message) {
    result.failure = {"cannot-write", message};
    return false;
}

bool writeCsv(Book &book, const std::string &folder, Conversion &result) {
    namespace fs = std::filesystem;
    if (book.sheets().empty()) {
        result.failure = {"no-sheets", "the workbook has no sheets"};
        return false;
    }
    std::error_code error;
    fs::file_status existing = fs::status(folder, error);
    if (fs::exists(existing) && !fs::is_directory(existing))
        return failOutput(result, folder + ": is not a folder");
    fs::create_directories(folder, error);
    if (error) return failOutput(result, folder + ": cannot create the folder: " + error.message());
    wbrcli::UniqueNames names;
    const auto &sheets = book.sheets();
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        std::string stem = wbrcli::safeFileStem(sheets[i].name, "sheet-" + std::to_string(i + 1));
        std::string target = fs::path(folder) / names.claim(stem, ".csv");
        wbrcli::CsvGrid grid;
        Failure failure;
        bool read = book.read(
            i,
            [&](const SheetElement &element) {
                if (isCell(element)) ++result.cells;
                grid.add(element);
                return true;
            },
            &failure);
        if (!read) return failSheet(result, book, i, failure);
        wbrcli::Output output;
        std::string message;
        if (!output.open(target, message) ||
            !grid.write([&](std::string_view piece) { return output.write(piece, message); }) ||
            !output.finish(message))
            return failOutput(result, message);
        result.written.push_back(target);
    }
    return true;
}

// As `wbr json` writes it: the lean lines, each sheet after a line naming it.
bool writeJson(Book &book, const std::string &target, Conversion &result) {
    wbrcli::Output output;
    std::string message;
    if (!output.open(target, message)) return failOutput(result, message);
    const auto &sheets = book.sheets();
    std::string line;
    std::string writeError;
    wbrcli::LeanJson lean;
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        auto number = static_cast<uint32_t>(i + 1);
        line.clear();
        wbrcli::LeanJson::appendSheet(line, number, sheets[i].name);
        if (!output.write(line, writeError)) return failOutput(result, writeError);
        Failure failure;
        bool read = book.read(
            i,
            [&](const SheetElement &element) {
                if (isCell(element)) ++result.cells;
                line.clear();
                lean.appendElement(line, number, sheets[i].name, element);
                return output.write(line, writeError);
            },
            &failure);
        if (!writeError.empty()) return failOutput(result, writeError);
        if (!read) return failSheet(result, book, i, failure);
    }
    if (!output.finish(message)) return failOutput(result, message);
    result.written.push_back(target);
    return true;
}

bool writeHtml(Book &book, const std::string &input, const std::string &target,
               Conversion &result) {
    wbrcli::Output output;
    std::string message;
    if (!output.open(target, message)) return failOutput(result, message);
    wbrcli::HtmlPage page(std::filesystem::path(input).filename().string());
    const auto &sheets = book.sheets();
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        page.beginSheet(sheets[i].name);
        Failure failure;
        bool read = book.read(
            i,
            [&](const SheetElement &element) {
                if (isCell(element)) ++result.cells;
                page.add(element);
                return true;
            },
            &failure);
        if (!read) return failSheet(result, book, i, failure);
    }
    if (!output.write(page.finish(), message) || !output.finish(message))
        return failOutput(result, message);
    result.written.push_back(target);
    return true;
}

}  // namespace

bool knownFormat(const std::string &format) {
    return format == "csv" || format == "json" || format == "html";
}

Conversion convertWorkbook(const std::shared_ptr<Library> &library, const std::string &input,
                           const std::string &format, const std::string &target) {
    Conversion result;
    if (!knownFormat(format)) {
        result.failure = {"usage", "unknown format \"" + format + "\""};
        return result;
    }
    std::unique_ptr<Book> book = Book::openFile(library, input, &result.failure);
    if (!book) return result;
    result.sheets = book->sheets().size();
    if (format == "csv")
        result.ok = writeCsv(*book, target, result);
    else if (format == "json")
        result.ok = writeJson(*book, target, result);
    else
        result.ok = writeHtml(*book, input, target, result);
    return result;
}

}  // namespace wbrpy
