// The value formatter with any format code, decimals, column width, font,
// value bits, file version, style and picture text.
#include <cstdio>
#include <cstdlib>

#include "support/hostile_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size) {
    hostile::FormatOutcome outcome = hostile::runFormatCase(hostile::decodeFormatCase(data, size));
    if (!outcome.problem.empty()) {
        std::fprintf(stderr, "finding: %s\n", outcome.problem.c_str());
        std::abort();
    }
    return 0;
}
