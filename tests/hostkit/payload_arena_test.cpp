// The payload arena: blocks that do not overlap across chunk boundaries and
// large sizes, a release that forgets them all, refusals on request.
#include "hostkit/payload_arena.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace {

using hostkit::PayloadArena;

void *take(PayloadArena &arena, uint32_t size) {
    return PayloadArena::allocator()(arena.handle(), 0, size, 0);
}

TEST(PayloadArena, BlocksOfEverySizeAreDistinctAndWritable) {
    PayloadArena arena;
    std::vector<std::pair<unsigned char *, uint32_t>> blocks;
    // Enough small blocks to fill several chunks, and some beyond the
    // largest piece.
    const uint32_t sizes[] = {
        0, 1, 15, 16, 17, 255, PayloadArena::kLargestPiece, PayloadArena::kLargestPiece + 1, 70000};
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 400; ++i)
            for (uint32_t size : sizes) {
                auto *block = static_cast<unsigned char *>(take(arena, size));
                ASSERT_NE(block, nullptr);
                EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 8, 0u);
                std::memset(block, static_cast<int>(blocks.size() & 0xFF), size);
                blocks.emplace_back(block, size);
            }
        EXPECT_EQ(arena.liveBlocks(), blocks.size());
        for (std::size_t i = 0; i < blocks.size(); ++i)
            for (uint32_t at = 0; at < blocks[i].second; ++at)
                ASSERT_EQ(blocks[i].first[at], i & 0xFF) << "block " << i << " was overwritten";
        arena.releaseAll();
        EXPECT_EQ(arena.liveBlocks(), 0u);
        blocks.clear();
    }
}

TEST(PayloadArena, RefusesTheNthAllocationAndUnknownHandles) {
    PayloadArena arena;
    arena.failAllocation(2);
    EXPECT_NE(take(arena, 8), nullptr);
    EXPECT_EQ(take(arena, 8), nullptr);
    EXPECT_NE(take(arena, 8), nullptr);
    EXPECT_EQ(arena.liveBlocks(), 2u);
    EXPECT_EQ(arena.attempts(), 3u);

    uint32_t gone;
    {
        PayloadArena other;
        gone = other.handle();
        EXPECT_NE(take(other, 8), nullptr);
    }
    EXPECT_EQ(PayloadArena::allocator()(gone, 0, 8, 0), nullptr);
}

#if defined(__SANITIZE_ADDRESS__)
// The guard after each piece and every released piece stay unaddressable,
// so that a reader writing past its text, or a host keeping one too long,
// is caught as with heap blocks of their own.
TEST(PayloadArenaDeathTest, OverrunsAndLateUsesAreCaught) {
    EXPECT_DEATH(
        {
            PayloadArena arena;
            auto *text = static_cast<volatile char *>(take(arena, 10));
            text[10] = 'x';
        },
        "AddressSanitizer");
    EXPECT_DEATH(
        {
            PayloadArena arena;
            auto *text = static_cast<volatile char *>(take(arena, 10));
            arena.releaseAll();
            text[0] = 'x';
        },
        "AddressSanitizer");
}
#endif

}  // namespace
