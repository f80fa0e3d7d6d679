#include "hostkit/text_case.h"

#include <windows.h>

namespace hostkit {

namespace {

constexpr UINT kWindows1252 = 1252;

// One byte through the system: to UTF-16, mapped without regard to the
// user's locale, and back. A character whose other case has no byte in
// Windows-1252 (such as the micro sign's capital) keeps its own.
char convertByte(char byte, DWORD mapping) {
    wchar_t wide = 0;
    if (MultiByteToWideChar(kWindows1252, 0, &byte, 1, &wide, 1) != 1) return byte;
    wchar_t mapped = 0;
    if (LCMapStringW(LOCALE_INVARIANT, mapping, &wide, 1, &mapped, 1) != 1) return byte;
    if (mapped == wide) return byte;
    char back = 0;
    BOOL lossy = FALSE;
    if (WideCharToMultiByte(kWindows1252, WC_NO_BEST_FIT_CHARS, &mapped, 1, &back, 1, nullptr,
                            &lossy) != 1 ||
        lossy)
        return byte;
    return back;
}

}  // namespace

void convertCase1252(std::string &text, bool upper) {
    // The mapping of all 256 bytes, asked of the system once.
    static char table[2][256];
    static bool filled = false;
    if (!filled) {
        for (int i = 0; i < 256; ++i) {
            table[0][i] = convertByte(static_cast<char>(i), LCMAP_LOWERCASE);
            table[1][i] = convertByte(static_cast<char>(i), LCMAP_UPPERCASE);
        }
        filled = true;
    }
    for (char &c : text) c = table[upper ? 1 : 0][static_cast<unsigned char>(c)];
}

}  // namespace hostkit
