/*
 * Exercises the pool that counts blocks and bytes and can be told to fail, first directly and then
 * through the alloc, calloc, realloc and free entries of the host's function table. Refusals come
 * from two sources, a countdown set by the test and a byte limit, and both add to failures(). Each
 * refused request returns null and leaves existing blocks alone, so the tests go on using and
 * releasing them.
 */
#include "hostkit/counting_pool.h"

#include <gtest/gtest.h>

#include <cstring>

#include "hostkit/host_environment.h"

namespace {

using hostkit::CountingPool;

TEST(CountingPool, FailsExactlyTheNthAttemptFromNow) {
    CountingPool pool;
    void *before = pool.allocate(8, false);
    // The countdown starts here, so the block taken before does not count. It fires once: the
    // first attempt passes, the second fails, the third passes again.
    pool.failAllocation(2);
    void *first = pool.allocate(8, false);
    void *second = pool.allocate(8, false);
    void *third = pool.allocate(8, false);
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(second, nullptr);
    EXPECT_NE(third, nullptr);
    EXPECT_EQ(pool.failures(), 1u);
    EXPECT_EQ(pool.liveBlocks(), 3u);
    for (void *block : {before, first, third}) pool.release(block);
    EXPECT_EQ(pool.liveBlocks(), 0u);
}

TEST(CountingPool, FailFromRefusesEveryLaterAttemptIncludingGrowth) {
    CountingPool pool;
    void *block = pool.allocate(4, false);
    // Unlike failAllocation, this stays in force until it is reset, and reallocate counts as an
    // attempt too. Hence two failures from one allocate and one reallocate.
    pool.failFrom(1);
    EXPECT_EQ(pool.allocate(1, true), nullptr);
    EXPECT_EQ(pool.reallocate(block, 64), nullptr) << "the old block stays valid";
    EXPECT_EQ(pool.failures(), 2u);
    // Zero switches the refusals off. The growth that follows uses the old block, which the
    // refused one must have left intact.
    pool.failFrom(0);
    EXPECT_NE(pool.reallocate(block, 64), nullptr);
    EXPECT_EQ(pool.liveBlocks(), 1u);
}

TEST(CountingPool, CountsLiveAndPeakBytesThroughGrowth) {
    CountingPool pool;
    auto *block = static_cast<uint8_t *>(pool.allocate(10, true));
    ASSERT_NE(block, nullptr);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(block[i], 0);
    std::memcpy(block, "abcdefghij", 10);
    auto *grown = static_cast<uint8_t *>(pool.reallocate(block, 100));
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(0, std::memcmp(grown, "abcdefghij", 10)) << "growth keeps the contents";
    EXPECT_EQ(pool.liveBytes(), 100u);
    auto *shrunk = pool.reallocate(grown, 20);
    EXPECT_EQ(pool.liveBytes(), 20u);
    // The peak is 100 and not 110: growing from 10 to 100 replaces the old size in the count and
    // does not add both.
    EXPECT_EQ(pool.peakBytes(), 100u);
    void *fromNull = pool.reallocate(nullptr, 5);
    EXPECT_NE(fromNull, nullptr) << "growing nothing allocates, as realloc does";
    EXPECT_EQ(pool.liveBlocks(), 2u);
    pool.release(shrunk);
    pool.release(fromNull);
    EXPECT_EQ(pool.liveBytes(), 0u);
}

TEST(CountingPoolDeathTest, ForeignBlockIsAReaderBug) {
    CountingPool pool;
    int local = 0;
    EXPECT_DEATH(pool.release(&local), "foreign block");
    // Null is refused like a foreign block, whereas the C library's free ignores it.
    EXPECT_DEATH(pool.release(nullptr), "foreign block");
}

TEST(HostPool, ServicesReachThePoolAndCallocRefusesOverflow) {
    hostkit::HostEnvironment host;
    HostServices *s = host.services();
    auto *zeroed = static_cast<uint8_t *>(s->calloc(&s->pool, 4, 8));
    ASSERT_NE(zeroed, nullptr);
    for (int i = 0; i < 32; ++i) EXPECT_EQ(zeroed[i], 0);
    // The product is 2 to the power of 32, which wraps to 0 in 32 bits. Without the check the
    // caller would get a tiny block for a huge request.
    EXPECT_EQ(s->calloc(&s->pool, 0x10000, 0x10000), nullptr) << "4 GiB does not fit 32 bits";
    void *block = s->alloc(&s->pool, 16);
    void *grown = s->realloc(&s->pool, block, 4000);
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(host.pool().liveBlocks(), 2u);
    // 4 * 8 zeroed bytes plus the 4000 of the grown block; its former 16 bytes no longer count.
    EXPECT_EQ(host.pool().liveBytes(), 4032u);
    s->free(&s->pool, zeroed);
    s->free(&s->pool, grown);
    EXPECT_EQ(host.pool().liveBlocks(), 0u);
}

}  // namespace

namespace {

// Charged size of `count` blocks of `size` bytes under the limit.
constexpr std::size_t charged(std::size_t count, std::size_t size) {
    return count * (size + CountingPool::kBlockOverhead);
}

}  // namespace

TEST(CountingPool, LimitRefusesWhatWouldPassItAndGrowthWithin) {
    CountingPool pool;
    // Room for exactly two blocks of 100 bytes with their overhead, so one more byte anywhere is
    // too much.
    pool.setByteLimit(charged(2, 100));
    void *a = pool.allocate(100, false);
    void *b = pool.allocate(100, true);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(pool.allocate(1, false), nullptr) << "a third block passes the limit";
    EXPECT_EQ(pool.reallocate(a, 101), nullptr) << "growth past the limit";
    void *shrunk = pool.reallocate(a, 40);
    ASSERT_NE(shrunk, nullptr);
    // Brings the total back to exactly the limit, which shows that reaching it is allowed and only
    // passing it is refused.
    void *grown = pool.reallocate(shrunk, 100);
    ASSERT_NE(grown, nullptr) << "growth back within the limit";
    EXPECT_EQ(pool.limitRefusals(), 2u);
    EXPECT_EQ(pool.failures(), 2u);
    // The peak counts requested bytes alone, without the overhead that the limit charges.
    EXPECT_LE(pool.peakBytes(), 200u);
    pool.release(grown);
    pool.release(b);
    pool.setByteLimit(0);
    void *large = pool.allocate(std::size_t{1} << 20, false);
    EXPECT_NE(large, nullptr) << "0: no limit";
    pool.release(large);
}

TEST(CountingPool, TheHostsPoolHasTheDefaultLimit) {
    hostkit::HostEnvironment host;
    EXPECT_EQ(host.pool().byteLimit(), hostkit::kDefaultPoolByteLimit);
    HostServices *services = host.services();
    EXPECT_EQ(services->alloc(&services->pool, UINT32_MAX), nullptr);
    // 65536 * 4096 is 268435456, which fits 32 bits. The refusal therefore comes from the limit
    // and not from the overflow check, and limitRefusals() below counts it.
    EXPECT_EQ(services->calloc(&services->pool, 1 << 16, 1 << 12), nullptr) << "256 MiB";
    EXPECT_EQ(host.pool().limitRefusals(), 2u);
}
