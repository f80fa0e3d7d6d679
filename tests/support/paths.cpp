/*
 * Returns locations fixed by macros at compile time, checking only the samples folder on disk.
 */
#include "support/paths.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace testsupport {

std::string cfstorePath() { return WBR_CFSTORE_PATH; }
std::string modulePath() { return WBR_MODULE_PATH; }
std::string cliPath() { return WBR_CLI_PATH; }
std::string sourceDir() { return WBR_SOURCE_DIR; }

std::string samplesDir() {
    std::error_code error;
    std::filesystem::path dir(WBR_SAMPLES_DIR);
    // The error code overload reports a missing folder as false without throwing.
    return std::filesystem::is_directory(dir, error) ? dir.string() : std::string();
}

std::vector<uint8_t> readSample(const std::string &name) {
    std::string dir = samplesDir();
    if (dir.empty()) return {};
    // If the file cannot be opened, the iterators read nothing and the vector is empty.
    std::ifstream in(dir + "/" + name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

}  // namespace testsupport
