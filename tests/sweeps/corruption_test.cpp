// Every record header's type and length bytes set to 0x00, 0xFF and their
// neighbouring values, and every record body cut by one byte: each run ends
// within its bound, without a crash or a leak.
#include <gtest/gtest.h>

#include "support/hostile_subjects.h"

namespace {

using hostile::RunResult;
using hostile::Workbook;

// The mutated stream as the host would see it: a plain file, or again inside
// a compound file for a compound workbook.
RunResult runStream(const Workbook &workbook, const std::vector<uint8_t> &stream) {
    std::vector<uint8_t> file =
        workbook.compound ? hostile::wrapAsCompound(stream, workbook.streamName) : stream;
    return hostile::runWorkbook(file, hostile::sweepOptions());
}

TEST(CorruptionSweep, HeaderBytesSetToEdgeAndNeighbourValues) {
    for (const Workbook &workbook : hostile::sweepWorkbooks()) {
        SCOPED_TRACE(workbook.name);
        for (uint32_t offset : hostile::recordOffsets(workbook.stream)) {
            for (uint32_t k = 0; k < 4; ++k) {
                uint8_t original = workbook.stream[offset + k];
                for (int value : {0x00, 0xFF, original + 1, original - 1}) {
                    uint8_t byte = static_cast<uint8_t>(value);
                    if (byte == original) continue;
                    std::vector<uint8_t> stream = workbook.stream;
                    stream[offset + k] = byte;
                    RunResult run = runStream(workbook, stream);
                    ASSERT_EQ(run.problem(), "")
                        << "header at " << offset << ", byte " << k << " set to " << int(byte);
                }
            }
        }
    }
}

TEST(CorruptionSweep, EveryBodyCutByOneByte) {
    for (const Workbook &workbook : hostile::sweepWorkbooks()) {
        SCOPED_TRACE(workbook.name);
        for (uint32_t offset : hostile::recordOffsets(workbook.stream)) {
            uint16_t length = static_cast<uint16_t>(workbook.stream[offset + 2] |
                                                    workbook.stream[offset + 3] << 8);
            if (length == 0) continue;
            std::vector<uint8_t> stream = workbook.stream;
            stream.erase(stream.begin() + offset + 4 + length - 1);
            stream[offset + 2] = static_cast<uint8_t>(length - 1);
            stream[offset + 3] = static_cast<uint8_t>((length - 1) >> 8);
            RunResult run = runStream(workbook, stream);
            ASSERT_EQ(run.problem(), "")
                << "record at " << offset << " (type "
                << (workbook.stream[offset] | workbook.stream[offset + 1] << 8) << ") cut to "
                << length - 1 << " bytes";
        }
    }
}

}  // namespace
