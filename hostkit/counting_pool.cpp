#include "hostkit/counting_pool.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace hostkit {

CountingPool::~CountingPool() {
    for (auto &entry : blocks_) std::free(entry.first);
}

bool CountingPool::shouldFail() {
    ++attempts_;
    if (failAt_ == 0) return false;
    bool fails = failOnward_ ? attempts_ >= failAt_ : attempts_ == failAt_;
    if (fails) ++failures_;
    return fails;
}

// Live bytes less `released` plus `wanted` would pass the limit. Each block
// is charged its bookkeeping and the allocator's header besides its size, so
// that the limit bounds what the process really spends on many small blocks.
bool CountingPool::beyondLimit(bool newBlock, std::size_t released, std::size_t wanted) {
    if (byteLimit_ == 0) return false;
    const std::size_t blocks = blocks_.size() + (newBlock ? 1 : 0);
    const std::size_t remaining = liveBytes_ - released + blocks * kBlockOverhead;
    if (wanted <= byteLimit_ && remaining <= byteLimit_ - wanted) return false;
    ++failures_;
    ++limitRefusals_;
    return true;
}

// Notes a new block; false when the bookkeeping itself cannot grow.
bool CountingPool::track(void *block, std::size_t size) noexcept {
    try {
        blocks_.emplace(block, size);
    } catch (const std::bad_alloc &) {
        ++failures_;
        return false;
    }
    liveBytes_ += size;
    if (liveBytes_ > peakBytes_) peakBytes_ = liveBytes_;
    return true;
}

void *CountingPool::allocate(std::size_t size, bool zeroFill) noexcept {
    if (shouldFail() || beyondLimit(true, 0, size)) return nullptr;
    // malloc each block on its own so that AddressSanitizer sees its bounds.
    void *block = zeroFill ? std::calloc(1, size ? size : 1) : std::malloc(size ? size : 1);
    if (!block) {
        ++failures_;
        return nullptr;
    }
    if (!track(block, size)) {
        std::free(block);
        return nullptr;
    }
    return block;
}

void *CountingPool::reallocate(void *block, std::size_t size) noexcept {
    if (!block) return allocate(size, false);
    auto found = blocks_.find(block);
    if (found == blocks_.end()) {
        std::fprintf(stderr, "CountingPool: realloc of a foreign block %p\n", block);
        std::abort();
    }
    if (shouldFail() || beyondLimit(false, found->second, size)) return nullptr;
    // The block's entry is moved to the grown block, not made anew: nothing
    // is allocated for the bookkeeping, so it cannot fail after realloc has.
    const std::size_t old = found->second;
    auto entry = blocks_.extract(found);
    void *grown = std::realloc(block, size ? size : 1);
    if (grown) {
        entry.key() = grown;
        entry.mapped() = size;
    } else {
        ++failures_;
    }
    blocks_.insert(std::move(entry));
    if (!grown) return nullptr;
    liveBytes_ = liveBytes_ - old + size;
    if (liveBytes_ > peakBytes_) peakBytes_ = liveBytes_;
    return grown;
}

void CountingPool::release(void *block) noexcept {
    auto found = blocks_.find(block);
    if (found == blocks_.end()) {
        std::fprintf(stderr, "CountingPool: free of a foreign block %p\n", block);
        std::abort();
    }
    liveBytes_ -= found->second;
    blocks_.erase(found);
    std::free(block);
}

void CountingPool::failAllocation(uint64_t nth) {
    failAt_ = nth ? attempts_ + nth : 0;
    failOnward_ = false;
}

void CountingPool::failFrom(uint64_t nth) {
    failAt_ = nth ? attempts_ + nth : 0;
    failOnward_ = nth != 0;
}

std::string CountingPool::report() const {
    std::string out = std::to_string(blocks_.size()) + " live block(s), " +
                      std::to_string(liveBytes_) + " byte(s)";
    for (auto &entry : blocks_) out += "\n  " + std::to_string(entry.second) + " bytes";
    return out;
}

}  // namespace hostkit
