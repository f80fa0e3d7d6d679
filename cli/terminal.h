// Whether standard error is a terminal that shows wbr convert's progress
// line, which is redrawn in place with a carriage return and the erase-line
// control sequence. One form per platform (terminal_posix.cpp,
// terminal_win32.cpp).
#ifndef WBR_CLI_TERMINAL_H
#define WBR_CLI_TERMINAL_H

namespace wbrcli {

// On Windows, a console, switched to take control sequences for the rest of
// the run (and switched back at exit); false when it cannot take them.
bool standardErrorIsTerminal();
// The width of that terminal in characters; 0 when it cannot be told.
unsigned standardErrorColumns();

}  // namespace wbrcli

#endif
