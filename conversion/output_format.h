// The formats wbr convert writes, by name and by output file name.
#ifndef WBR_CONVERSION_OUTPUT_FORMAT_H
#define WBR_CONVERSION_OUTPUT_FORMAT_H

#include <optional>
#include <string>

namespace wbrconv {

enum class OutputFormat { Csv, Json, Html, Markdown, Xlsx, Ods };

// "csv", "json", "html", "md", "xlsx", "ods".
const char *formatName(OutputFormat format);
std::optional<OutputFormat> formatNamed(const std::string &name);
// The format an output file's extension names, ignoring case: .csv,
// .json or .jsonl, .html or .htm, .md, .xlsx, .ods.
std::optional<OutputFormat> formatOfFileName(const std::string &path);
// The extension of a converted workbook's file: ".jsonl", ".html", ".md",
// ".xlsx", ".ods";
// empty for csv, whose sheets go into a folder.
const char *batchExtension(OutputFormat format);

}  // namespace wbrconv

#endif
