// What wbr adds to a failure's message: the options and environment
// variables that change what the failure's code points at. Only wbr names
// its options; the conversion library and the other front ends do not.
#ifndef WBR_CLI_OPTION_HINTS_H
#define WBR_CLI_OPTION_HINTS_H

#include <string>

#include "hostkit/error_codes.h"

namespace wbrcli {

// The message with the hint for its error, when there is one:
// "(raise it with --memory-limit or WBR_MEMORY_LIMIT)" at the memory limit,
// "(set --ole-library or WBR_OLE_LIBRARY)" when the compound-file helper
// cannot be loaded.
std::string withOptionHint(hostkit::WorkbookError error, std::string message);

// The hint of a reader module that cannot be loaded.
inline constexpr char kModuleHint[] = " (set --module or WBR_MODULE)";

}  // namespace wbrcli

#endif
