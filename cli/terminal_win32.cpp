// A console only: _isatty() also holds for NUL and other character devices,
// and a console shows control sequences as text unless switched to take them.
#include "cli/terminal.h"

#include <windows.h>

#include <cstdlib>

namespace wbrcli {

namespace {

HANDLE switchedConsole = nullptr;
DWORD consoleModeBefore = 0;

void restoreConsoleMode() { SetConsoleMode(switchedConsole, consoleModeBefore); }

}  // namespace

bool standardErrorIsTerminal() {
    HANDLE errors = GetStdHandle(STD_ERROR_HANDLE);
    DWORD mode = 0;
    if (!errors || errors == INVALID_HANDLE_VALUE || !GetConsoleMode(errors, &mode)) return false;
    if (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) return true;
    if (!SetConsoleMode(errors, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING)) return false;
    if (!switchedConsole) {
        switchedConsole = errors;
        consoleModeBefore = mode;
        std::atexit(&restoreConsoleMode);
    }
    return true;
}

unsigned standardErrorColumns() {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(GetStdHandle(STD_ERROR_HANDLE), &info)) return 0;
    return static_cast<unsigned>(info.srWindow.Right - info.srWindow.Left + 1);
}

}  // namespace wbrcli
