#include "cli/program_platform.h"

namespace wbrcli {

std::vector<std::string> prepareProgram(int argc, char **argv) {
    return std::vector<std::string>(argv, argv + argc);
}

std::string defaultModulePath() { return WBR_DEFAULT_MODULE; }

std::string defaultOleLibraryPath() { return WBR_DEFAULT_OLE_LIBRARY; }

}  // namespace wbrcli
