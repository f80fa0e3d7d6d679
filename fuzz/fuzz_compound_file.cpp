// Any bytes as a whole file, read through the reader's compound-file path
// with the helper library loaded by path: the container layer itself.
#include <dlfcn.h>

#include "fuzz/fuzz_checks.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    dlopen(WBR_FUZZ_CFSTORE_PATH, RTLD_NOW | RTLD_LOCAL);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size) {
    hostile::RunOptions options = wbrfuzz::fuzzOptions(data, size);
    options.oleLibraryPath = WBR_FUZZ_CFSTORE_PATH;
    wbrfuzz::requireSound(hostile::runWorkbook(std::vector<uint8_t>(data, data + size), options));
    return 0;
}
