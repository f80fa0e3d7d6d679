#include "cli/program_platform.h"

#include "hostkit/self_location.h"

namespace wbrcli {

namespace {

// The installed layout: <prefix>/bin/wbr and <prefix>/lib/libwbreader.so.1
// (the build tree has it too); no path of the building machine is kept.
constexpr const char *kLibraryFolder = WBR_LIBDIR_FROM_BINDIR "/";

std::string besideProgram(const char *file) {
    std::string folder = hostkit::programDirectory();
    if (folder.empty()) return std::string();
    return folder + "/" + kLibraryFolder + file;
}

}  // namespace

std::vector<std::string> prepareProgram(int argc, char **argv) {
    return std::vector<std::string>(argv, argv + argc);
}

std::string defaultOleLibraryPath() { return besideProgram(WBR_OLE_FILE); }

std::string defaultOleLibraryDescription() {
    return std::string("WBR'S FOLDER/") + kLibraryFolder + WBR_OLE_FILE;
}

}  // namespace wbrcli
