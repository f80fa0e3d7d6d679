// One JSON object per sheet element, for the JSON Lines output.
#ifndef WBR_CLI_JSON_LINES_H
#define WBR_CLI_JSON_LINES_H

#include <cstdint>
#include <string>
#include <string_view>

#include "wbr_element.h"

namespace wbrcli {

// A JSON string literal of a Windows-1252 text, converted to UTF-8.
void appendJsonString1252(std::string &out, std::string_view text1252);
// "null" for a null text.
void appendJsonText1252(std::string &out, const char *text1252);

// "sheetInfo", "columnWidthRun", "rowHeight", "header", "footer", "cell", or
// null for a kind code that has no name.
const char *elementKindName(uint32_t kind);

// The element as one line (no newline): the sheet's number and name, the kind
// by name and every field of that kind. Colours are "#RRGGBB" or null.
std::string elementJson(uint32_t sheetNumber, std::string_view sheetName1252,
                        const SheetElement &element);
// The same line appended to out.
void appendElementJson(std::string &out, uint32_t sheetNumber, std::string_view sheetName1252,
                       const SheetElement &element);

}  // namespace wbrcli

#endif
