/*
 * Appends the settings that bear on a failure to its message; other messages come back unchanged.
 */
#include "cli/option_hints.h"

namespace wbrcli {

std::string withOptionHint(hostkit::WorkbookError error, std::string message) {
    // The code alone is not enough: memory can also run out without the configured limit being
    // reached.
    if (error == hostkit::WorkbookError::OutOfMemory && hostkit::isMemoryLimitMessage(message))
        message += " (raise it with --memory-limit or WBR_MEMORY_LIMIT)";
    else if (error == hostkit::WorkbookError::NoReader)
        message += " (set --ole-library or WBR_OLE_LIBRARY)";
    return message;
}

}  // namespace wbrcli
