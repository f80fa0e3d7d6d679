#include "hostkit/counting_pool.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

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

void *CountingPool::allocate(std::size_t size, bool zeroFill) {
    if (shouldFail()) return nullptr;
    // malloc each block on its own so that AddressSanitizer sees its bounds.
    void *block = zeroFill ? std::calloc(1, size ? size : 1) : std::malloc(size ? size : 1);
    if (!block) {
        ++failures_;
        return nullptr;
    }
    blocks_.emplace(block, size);
    liveBytes_ += size;
    if (liveBytes_ > peakBytes_) peakBytes_ = liveBytes_;
    return block;
}

void *CountingPool::reallocate(void *block, std::size_t size) {
    if (!block) return allocate(size, false);
    auto found = blocks_.find(block);
    if (found == blocks_.end()) {
        std::fprintf(stderr, "CountingPool: realloc of a foreign block %p\n", block);
        std::abort();
    }
    if (shouldFail()) return nullptr;
    void *grown = std::realloc(block, size ? size : 1);
    if (!grown) {
        ++failures_;
        return nullptr;
    }
    liveBytes_ -= found->second;
    blocks_.erase(found);
    blocks_.emplace(grown, size);
    liveBytes_ += size;
    if (liveBytes_ > peakBytes_) peakBytes_ = liveBytes_;
    return grown;
}

void CountingPool::release(void *block) {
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
