/*
 * Ties each output format to its short name, to the file extensions that select it and to the
 * extension a converted workbook gets. formatNamed searches by calling formatName, so the names
 * are spelled in one place, while the two extension functions keep their own lists. Unknown names
 * and extensions give nullopt.
 */
#include "conversion/output_format.h"

#include <cctype>

#include "conversion/utf8_path.h"

namespace wbrconv {

const char *formatName(OutputFormat format) {
    switch (format) {
        case OutputFormat::Csv: return "csv";
        case OutputFormat::Json: return "json";
        case OutputFormat::Html: return "html";
        case OutputFormat::Markdown: return "md";
        case OutputFormat::Xlsx: return "xlsx";
        case OutputFormat::Ods: return "ods";
    }
    return "";
}

// The match is exact, so "CSV" gives nullopt. A new format has to join this list as well as
// formatName's switch, or its name is never found.
std::optional<OutputFormat> formatNamed(const std::string &name) {
    for (OutputFormat format : {OutputFormat::Csv, OutputFormat::Json, OutputFormat::Html,
                                OutputFormat::Markdown, OutputFormat::Xlsx, OutputFormat::Ods})
        if (name == formatName(format)) return format;
    return std::nullopt;
}

std::optional<OutputFormat> formatOfFileName(const std::string &path) {
    std::string extension = utf8String(utf8Path(path).extension());
    // The cast matters because tolower is undefined for the negative values that UTF-8 bytes can
    // have as plain char. "Report.JSONL" gives ".jsonl" and so Json.
    for (char &ch : extension) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (extension == ".csv") return OutputFormat::Csv;
    if (extension == ".json" || extension == ".jsonl") return OutputFormat::Json;
    if (extension == ".html" || extension == ".htm") return OutputFormat::Html;
    if (extension == ".md") return OutputFormat::Markdown;
    if (extension == ".xlsx") return OutputFormat::Xlsx;
    if (extension == ".ods") return OutputFormat::Ods;
    return std::nullopt;
}

const char *batchExtension(OutputFormat format) {
    switch (format) {
        case OutputFormat::Csv: return "";
        case OutputFormat::Json: return ".jsonl";
        case OutputFormat::Html: return ".html";
        case OutputFormat::Markdown: return ".md";
        case OutputFormat::Xlsx: return ".xlsx";
        case OutputFormat::Ods: return ".ods";
    }
    return "";
}

}  // namespace wbrconv
