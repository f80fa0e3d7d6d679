// A memory pool for the reader that counts what is live, refuses what would
// take the live bytes beyond its limit, and can be told to fail one
// allocation, so tests see leaks and exercise allocation failures. Nothing of
// it throws: the reader calls it from code built without exceptions, so a
// failure of its own bookkeeping is a refused allocation too.
#ifndef HOSTKIT_COUNTING_POOL_H
#define HOSTKIT_COUNTING_POOL_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>

namespace hostkit {

class CountingPool {
public:
    CountingPool() = default;
    CountingPool(const CountingPool &) = delete;
    CountingPool &operator=(const CountingPool &) = delete;
    ~CountingPool();

    // Null when this is the allocation chosen to fail, when the block would
    // take the live bytes beyond the limit, or when memory runs out.
    void *allocate(std::size_t size, bool zeroFill) noexcept;
    // A null block allocates, as realloc does.
    void *reallocate(void *block, std::size_t size) noexcept;
    // Aborts on a block this pool did not hand out: that is a reader bug.
    void release(void *block) noexcept;

    // Live bytes beyond this are refused, each block counted with
    // kBlockOverhead bytes besides its size; 0 means no limit (the default).
    void setByteLimit(std::size_t bytes) { byteLimit_ = bytes; }
    std::size_t byteLimit() const { return byteLimit_; }
    // Allocations refused because of the limit.
    uint64_t limitRefusals() const { return limitRefusals_; }

    // The nth allocation attempt from now on (1-based) fails; 0 turns it off.
    void failAllocation(uint64_t nth);
    // Every allocation attempt from the nth on fails.
    void failFrom(uint64_t nth);

    std::size_t liveBlocks() const { return blocks_.size(); }
    std::size_t liveBytes() const { return liveBytes_; }
    std::size_t peakBytes() const { return peakBytes_; }
    uint64_t attempts() const { return attempts_; }
    // Allocation attempts refused so far, chosen or by the system.
    uint64_t failures() const { return failures_; }
    std::string report() const;

    static constexpr std::size_t kBlockOverhead = 64;

private:
    bool shouldFail();
    bool beyondLimit(bool newBlock, std::size_t released, std::size_t wanted);
    bool track(void *block, std::size_t size) noexcept;

    std::unordered_map<void *, std::size_t> blocks_;
    std::size_t liveBytes_ = 0;
    std::size_t peakBytes_ = 0;
    uint64_t attempts_ = 0;
    uint64_t failures_ = 0;
    uint64_t limitRefusals_ = 0;
    std::size_t byteLimit_ = 0;
    uint64_t failAt_ = 0;
    bool failOnward_ = false;
};

}  // namespace hostkit

#endif
