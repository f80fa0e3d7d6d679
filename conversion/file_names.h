// Safe file names for the sheets of a workbook written into one folder.
#ifndef WBR_CONVERSION_FILE_NAMES_H
#define WBR_CONVERSION_FILE_NAMES_H

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>

namespace wbrconv {

// A file name (without extension) from a Windows-1252 sheet name, in UTF-8:
// path separators, control characters and the characters other systems
// refuse become "_", runs of dots become one dot, leading dots and spaces
// become "_", trailing dots and spaces are dropped, and the result is at most
// 120 bytes. An empty result becomes fallback.
std::string safeFileStem(std::string_view sheetName1252, const std::string &fallback);

// A UTF-8 text with every letter replaced by its simple case folding, for
// comparing names as file systems that ignore case do: ASCII, Latin-1,
// Latin Extended-A, Latin Extended Additional, Greek and Cyrillic (the
// scripts of Windows-1252 and of most file names); other characters, and
// bytes that are not UTF-8, stay as they are.
std::string foldedCase(std::string_view utf8);

// Hands out each stem once per folder: a stem met again (ignoring case, as
// some file systems do) gets "-2", "-3" and so on. Claimed again, a name
// gives the next free one: for a name the file system says is taken.
class UniqueNames {
public:
    std::string claim(const std::string &stem, const std::string &extension);

private:
    std::set<std::string> taken_;                 // case-folded full names
    std::map<std::string, uint64_t> nextSuffix_;  // by case-folded stem and extension
};

// A path for a message: a long one keeps its start and its end with "..."
// between, so that a line stays readable.
std::string abbreviatedPath(const std::string &path);

}  // namespace wbrconv

#endif
