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

// Hands out each stem once per folder: a stem met again (ignoring ASCII case,
// as some file systems do) gets "-2", "-3" and so on.
class UniqueNames {
public:
    std::string claim(const std::string &stem, const std::string &extension);

private:
    std::set<std::string> taken_;                 // lower-cased full names
    std::map<std::string, uint64_t> nextSuffix_;  // by lower-cased stem and extension
};

}  // namespace wbrconv

#endif
