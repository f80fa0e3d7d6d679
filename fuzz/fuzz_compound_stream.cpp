// Any bytes as the workbook stream "PerfectOffice_MAIN" of a well-formed
// compound file, read through the helper library.
#include <dlfcn.h>

#include "fuzz/fuzz_checks.h"

namespace {

// Writing the container costs more than reading it; larger inputs add little.
constexpr std::size_t kLargestStream = 64 * 1024;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    // Keep the helper loaded, so that each run's load and free only count.
    dlopen(WBR_FUZZ_CFSTORE_PATH, RTLD_NOW | RTLD_LOCAL);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size) {
    if (size > kLargestStream) return -1;
    std::vector<uint8_t> file = hostile::wrapAsCompound(std::vector<uint8_t>(data, data + size));
    if (file.empty()) return -1;
    hostile::RunOptions options = wbrfuzz::fuzzOptions(data, size);
    options.oleLibraryPath = WBR_FUZZ_CFSTORE_PATH;
    // Every open parses the container again; offsets from the input are
    // tried by the plain and whole-file targets.
    options.extraOffsets.clear();
    wbrfuzz::requireSound(hostile::runWorkbook(file, options));
    return 0;
}
