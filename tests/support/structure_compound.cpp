#include "support/structure_compound.h"

#include "records/record_types.h"

namespace structuretest {

namespace {

// The compound-file signature and the rest of a compound header's first 16
// bytes; the stand-in library never reads further.
std::vector<uint8_t> compoundHead() {
    std::vector<uint8_t> head(std::begin(wbr::kCompoundFileSignature),
                              std::end(wbr::kCompoundFileSignature));
    head.insert(head.end(), {0xA1, 0xB1, 0x1A, 0xE1, 0, 0, 0, 0, 0, 0, 0, 0});
    return head;
}

}  // namespace

CompoundBench::CompoundBench() : fake(bench.host) {
    bench.file.setData(compoundHead());
    bench.readerHost = fake.services();
}

}  // namespace structuretest
