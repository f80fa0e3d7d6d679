#include "cli/terminal.h"

#include <unistd.h>

namespace wbrcli {

bool standardErrorIsTerminal() { return isatty(STDERR_FILENO) == 1; }

}  // namespace wbrcli
