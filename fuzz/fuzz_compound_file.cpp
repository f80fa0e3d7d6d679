// Any bytes as a whole file, read through the reader's compound-file path
// with the helper library loaded by path: the container layer itself.
#include <dlfcn.h>

#include "fuzz/fuzz_checks.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    dlopen(WBR_FUZZ_CFSTORE_PATH, RTLD_NOW | RTLD_LOCAL);
    return 0;
}

namespace {

uint32_t word(const uint8_t *data, std::size_t at) {
    return data[at] | data[at + 1] << 8 | data[at + 2] << 16 | uint32_t(data[at + 3]) << 24;
}

// F2 (open, in the regression table): libgsf leaks the entries it reaches as
// siblings of the root directory entry. Such inputs are left out while the
// helper library lets them through, so that the leak does not end every run.
bool rootEntryHasSibling(const uint8_t *data, std::size_t size) {
    if (size < 0x200) return false;
    const uint16_t shift = static_cast<uint16_t>(data[0x1E] | data[0x1F] << 8);
    if (shift < 7 || shift > 16) return false;
    const uint64_t root = (uint64_t{word(data, 0x30)} + 1) << shift;
    if (root + 0x4C > size) return false;
    return word(data, root + 0x44) != 0xFFFFFFFFu || word(data, root + 0x48) != 0xFFFFFFFFu;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size) {
    if (rootEntryHasSibling(data, size)) return -1;
    hostile::RunOptions options = wbrfuzz::fuzzOptions(data, size);
    options.oleLibraryPath = WBR_FUZZ_CFSTORE_PATH;
    wbrfuzz::requireSound(hostile::runWorkbook(std::vector<uint8_t>(data, data + size), options));
    return 0;
}
