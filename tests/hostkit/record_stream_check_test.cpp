// The whole-stream check: records read in large pieces must give the same
// verdict and the same message as one record at a time, wherever a cut or a
// piece boundary falls.
#include "hostkit/record_stream_check.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "hostkit/memory_stream.h"
#include "hostkit/record_builder.h"

namespace {

std::string problemOf(std::vector<uint8_t> bytes) {
    hostkit::MemoryStream memory(std::move(bytes));
    ByteStream *stream = memory.stream();
    stream->open(stream);
    std::string problem = hostkit::recordStreamProblem(stream);
    stream->close(stream);
    return problem;
}

// A stream of about 400 KiB: many small records, so that headers and bodies
// fall across every piece boundary, and one body of the greatest length.
std::vector<uint8_t> longStream(std::size_t *bigRecordAt) {
    hostkit::RecordBuilder book;
    book.beginFile();
    for (uint16_t row = 0; row < 12000; ++row) book.number(row % 7, row, row * 0.5);
    *bigRecordAt = book.offset();
    book.record(0x9999, std::vector<uint8_t>(65535, 0x41));
    for (uint16_t row = 0; row < 12000; ++row) book.label(0, row, std::string(row % 23, 'x'));
    book.endFile();
    return book.bytes();
}

TEST(RecordStreamCheck, FindsTheFirstCutWithItsPlace) {
    std::size_t big = 0;
    const std::vector<uint8_t> whole = longStream(&big);
    EXPECT_EQ(problemOf(whole), "");

    auto cut = [&](std::size_t size) {
        return std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<long>(size));
    };
    const std::size_t end = whole.size() - 4;  // where the end-of-file record starts
    EXPECT_EQ(problemOf(cut(end)),
              "the records end at byte " + std::to_string(end) + " without an end-of-file record");
    EXPECT_EQ(problemOf(cut(end + 2)),
              "the data ends inside the record header at byte " + std::to_string(end));
    EXPECT_EQ(problemOf(cut(big + 1000)),
              "record 0x9999 at byte " + std::to_string(big) + " needs 65535 bytes, 996 remain");
    EXPECT_EQ(problemOf(cut(big + 4 + 65534)),
              "record 0x9999 at byte " + std::to_string(big) + " needs 65535 bytes, 65534 remain");
    EXPECT_EQ(problemOf({}), "the records end at byte 0 without an end-of-file record");
}

// Bytes in memory walked where they are say "whole" exactly where the check
// reading them finds nothing, wherever the pieces they came in break.
TEST(RecordStreamCheck, BytesInMemoryAreWholeExactlyWhereTheCheckFindsNothing) {
    hostkit::RecordBuilder book;
    book.beginFile();
    for (uint16_t row = 0; row < 40; ++row) book.label(0, row, std::string(row % 5, 'y'));
    book.endFile();
    const std::vector<uint8_t> whole = book.bytes();
    for (std::size_t drop : {0, 1, 2, 3, 4, 5, 9}) {
        const std::vector<uint8_t> bytes(whole.begin(), whole.end() - static_cast<long>(drop));
        const bool clean = problemOf(bytes).empty();
        EXPECT_EQ(clean, drop == 0);
        for (std::size_t split = 0; split <= bytes.size(); ++split) {
            auto pieces = std::make_shared<hostkit::BytePieces>();
            pieces->emplace_back(bytes.begin(), bytes.begin() + static_cast<long>(split));
            pieces->emplace_back(bytes.begin() + static_cast<long>(split), bytes.end());
            hostkit::MemoryStream memory(std::move(pieces));
            EXPECT_EQ(memory.recordChainWhole(), clean) << "drop " << drop << " split " << split;
        }
    }
    // A compound file's signature, and an armed read failure, leave it to the
    // check.
    std::vector<uint8_t> compound = whole;
    compound[0] = 0xD0, compound[1] = 0xCF, compound[2] = 0x11, compound[3] = 0xE0;
    EXPECT_FALSE(hostkit::MemoryStream(compound).recordChainWhole());
    hostkit::MemoryStream failing(whole);
    EXPECT_TRUE(failing.recordChainWhole());
    failing.failRead(1);
    EXPECT_FALSE(failing.recordChainWhole());
}

}  // namespace
