/*
 * Converts between UTF-8 and UTF-16 with the Win32 calls and words system error codes. Each
 * conversion calls the API twice, first for the length and then to fill a string of that size; a
 * failed length call gives an empty string. systemMessage answers a few codes itself and sends the
 * rest through FormatMessageW and utf8Text.
 */
#include "hostkit/windows_text.h"

#include <windows.h>

namespace hostkit {

std::wstring widePath(const std::string &utf8) {
    if (utf8.empty()) return std::wstring();
    UINT codePage = CP_UTF8;
    // MB_ERR_INVALID_CHARS makes the call fail on malformed UTF-8; without it bad bytes would be
    // replaced and the ANSI fallback below would not run.
    int length = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, utf8.data(),
                                     static_cast<int>(utf8.size()), nullptr, 0);
    DWORD flags = MB_ERR_INVALID_CHARS;
    if (length <= 0) {
        codePage = CP_ACP;
        flags = 0;
        length = MultiByteToWideChar(codePage, flags, utf8.data(), static_cast<int>(utf8.size()),
                                     nullptr, 0);
    }
    // The input length is passed explicitly, so the count includes no terminating null.
    std::wstring wide(length > 0 ? static_cast<std::size_t>(length) : 0, L'\0');
    if (length > 0)
        MultiByteToWideChar(codePage, flags, utf8.data(), static_cast<int>(utf8.size()),
                            wide.data(), length);
    return wide;
}

std::string utf8Text(const std::wstring &wide) {
    if (wide.empty()) return std::string();
    int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                     nullptr, 0, nullptr, nullptr);
    std::string text(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
    if (length > 0)
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(),
                            length, nullptr, nullptr);
    return text;
}

std::string systemMessage(unsigned long code) {
    // The words POSIX systems use for the commonest failures, so that wbr
    // says the same on every platform; the system's own for the rest.
    switch (code) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME: return "No such file or directory";
        case ERROR_ACCESS_DENIED: return "Permission denied";
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL: return "No space left on device";
        default: break;
    }
    wchar_t *buffer = nullptr;
    // With ALLOCATE_BUFFER the system stores a pointer to its own block in buffer, hence the cast
    // of its address and the LocalFree below. IGNORE_INSERTS leaves placeholders such as %1 alone,
    // as no arguments are given.
    DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t *>(&buffer), 0, nullptr);
    std::string text = length && buffer ? utf8Text(std::wstring(buffer, length)) : std::string();
    if (buffer) LocalFree(buffer);
    // Trims the tail first, so "Failed.\r\n" becomes "Failed"; line breaks still inside then turn
    // into spaces.
    while (!text.empty() &&
           (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.'))
        text.pop_back();
    for (char &c : text)
        if (c == '\r' || c == '\n') c = ' ';
    // Nothing is left when the system has no text for the code, so 99999 would read "error 99999".
    return text.empty() ? "error " + std::to_string(code) : text;
}

}  // namespace hostkit
