// Paths from and to the UTF-8 texts that wbr works in. On POSIX systems a
// path is its bytes; on Windows the system's UTF-16, which a plain
// std::string would reach through the ANSI code page instead.
#ifndef WBR_CONVERSION_UTF8_PATH_H
#define WBR_CONVERSION_UTF8_PATH_H

#include <filesystem>
#include <string>

namespace wbrconv {

inline std::filesystem::path utf8Path(const std::string &text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

inline std::string utf8String(const std::filesystem::path &path) {
    std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

}  // namespace wbrconv

#endif
