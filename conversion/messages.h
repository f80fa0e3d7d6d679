// Messages and listings for a terminal: names from files and workbooks can
// hold any byte, and none of them may reach the terminal as a control (to
// move the cursor, set the title, clear the screen) or forge a line.
#ifndef WBR_CONVERSION_MESSAGES_H
#define WBR_CONVERSION_MESSAGES_H

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace wbrconv {

// The text with every control character (U+0000 to U+001F, U+007F, U+0080
// to U+009F; tab and newline too) and every byte that is not part of
// well-formed UTF-8 written as \xNN, and each backslash that could start
// such an escape doubled. Other text stays as it is.
std::string terminalSafe(std::string_view text);

// A sheet name (Windows-1252) for a message or a listing: UTF-8, made
// terminal-safe.
std::string sheetNameForTerminal(std::string_view name1252);

// The first names of a list of `total`: at most kListedNames of them, each
// cut to kListedNameChars characters (then "..."), separated by ", ", and
// "and N more" for the rest. The names are UTF-8.
std::string shortNameList(const std::vector<std::string> &firstNames, std::size_t total);

constexpr std::size_t kListedNames = 5;

constexpr std::size_t kListedNameChars = 40;

// Writes "wbr: " and the line, made terminal-safe, to stderr.
void printError(std::string_view line);

}  // namespace wbrconv

#endif
