// wbr-element-dump: the element streams of workbooks as text, for comparing
// the reader's behaviour before and after a change. With file arguments it
// dumps those files; with --built it dumps the record-builder workbooks of
// the hostile fixtures, and, as one digest line each, every truncation of the
// plain ones and a fixed set of byte changes; each section headed by its name and the digest of the
// input bytes.
#include "support/element_dump.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/hostile_fixtures.h"
#include "support/paths.h"

namespace {

std::string bytesDigest(const std::vector<uint8_t> &bytes) {
    return testsupport::digestOf(std::string(bytes.begin(), bytes.end()));
}

// --fields leaves out the raw bytes, which depend on the build's pointer width.
bool rawBytes = true;

void dumpOne(const std::string &name, const std::vector<uint8_t> &bytes) {
    std::string dump = testsupport::dumpElementStreams(bytes, rawBytes);
    std::printf("== %s bytes=%zu input=%s\n%s", name.c_str(), bytes.size(),
                bytesDigest(bytes).c_str(), dump.c_str());
}

// One line per variant: its name and the digest of its dump.
void digestOne(const std::string &name, const std::vector<uint8_t> &bytes) {
    std::printf("%s %s\n", name.c_str(),
                testsupport::digestOf(testsupport::dumpElementStreams(bytes, rawBytes)).c_str());
}

void dumpVariants(const std::string &name, const std::vector<uint8_t> &stream) {
    for (std::size_t cut = 0; cut < stream.size(); ++cut)
        digestOne(name + " cut " + std::to_string(cut),
                  std::vector<uint8_t>(stream.begin(), stream.begin() + cut));
    uint32_t state = 12345;
    for (int round = 0; round < 400 && !stream.empty(); ++round) {
        std::vector<uint8_t> changed = stream;
        for (int n = 0; n < 1 + round % 4; ++n) {
            state = state * 1103515245u + 12345u;
            const std::size_t at = (state >> 8) % changed.size();
            state = state * 1103515245u + 12345u;
            changed[at] = static_cast<uint8_t>(state >> 16);
        }
        digestOne(name + " change " + std::to_string(round), changed);
    }
}

}  // namespace

int main(int argc, char **argv) {
    if (argc > 1 && std::strcmp(argv[1], "--fields") == 0) {
        rawBytes = false;
        --argc;
        ++argv;
    }
    if (argc == 2 && std::strcmp(argv[1], "--built") == 0) {
        for (const hostile::Workbook &workbook : hostile::builtWorkbooks()) {
            dumpOne(workbook.name, workbook.file);
            if (!workbook.compound) dumpVariants(workbook.name, workbook.stream);
        }
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "--variants") == 0) {
        std::ifstream in(argv[2], std::ios::binary);
        std::vector<uint8_t> bytes(std::istreambuf_iterator<char>(in), {});
        dumpVariants(argv[2], bytes);
        return 0;
    }
    for (int i = 1; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "wbr-element-dump: cannot open %s\n", argv[i]);
            return 1;
        }
        dumpOne(argv[i], std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {}));
    }
    return 0;
}
