/*
 * Answers both questions straight from standard error's descriptor, with no state kept between
 * calls.
 */
#include "cli/terminal.h"

#include <sys/ioctl.h>
#include <unistd.h>

namespace wbrcli {

bool standardErrorIsTerminal() { return isatty(STDERR_FILENO) == 1; }

unsigned standardErrorColumns() {
    winsize size{};
    return ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 ? size.ws_col : 0;
}

}  // namespace wbrcli
