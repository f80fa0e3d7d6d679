// Any bytes as a plain workbook: enumerate, read every listed sheet and a few
// offsets from the input, then destroy; the pool must be empty afterwards.
#include "fuzz/fuzz_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size) {
    hostile::RunOptions options = wbrfuzz::fuzzOptions(data, size);
    wbrfuzz::requireSound(hostile::runWorkbook(std::vector<uint8_t>(data, data + size), options));
    return 0;
}
