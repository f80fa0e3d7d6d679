// The few-byte copy against memcpy: every count up to past its widest fixed
// moves, at every alignment, and not a byte written beyond the count.
#include "internal/small_copy.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(CopyFewBytes, EveryCountAsMemcpyAndNoByteMore) {
    char from[64];
    for (std::size_t i = 0; i < sizeof from; ++i) from[i] = static_cast<char>('A' + i % 50);
    for (std::size_t count = 0; count <= 40; ++count) {
        for (std::size_t offset = 0; offset < 8; ++offset) {
            char out[64];
            char expected[64];
            std::memset(out, '#', sizeof out);
            std::memset(expected, '#', sizeof expected);
            wbr::copyFewBytes(out + offset, from + 8 - offset, count);
            std::memcpy(expected + offset, from + 8 - offset, count);
            EXPECT_EQ(std::memcmp(out, expected, sizeof out), 0)
                << count << " bytes at offset " << offset;
        }
    }
}

}  // namespace
