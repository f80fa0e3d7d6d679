// The host's side of the element-payload allocator: texts that the reader
// places in elements come from here, and the host frees them once it has used
// the element.
#ifndef HOSTKIT_PAYLOAD_ARENA_H
#define HOSTKIT_PAYLOAD_ARENA_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "wbr_host.h"

namespace hostkit {

class PayloadArena {
public:
    PayloadArena();
    ~PayloadArena();
    PayloadArena(const PayloadArena &) = delete;
    PayloadArena &operator=(const PayloadArena &) = delete;

    // The two values handed to openSheet.
    uint32_t handle() const { return handle_; }
    static PayloadAllocFn allocator() { return &PayloadArena::allocate; }

    // Frees every block handed out so far.
    void releaseAll();
    // The nth allocation from now on (1-based) returns null; 0 turns it off.
    void failAllocation(uint64_t nth) { failAt_ = nth ? attempts_ + nth : 0; }

    std::size_t liveBlocks() const { return blocks_.size(); }
    uint64_t attempts() const { return attempts_; }

private:
    static void *allocate(uint32_t handle, uint32_t reserved1, uint32_t size, uint32_t reserved2);

    uint32_t handle_;
    std::vector<void *> blocks_;
    uint64_t attempts_ = 0;
    uint64_t failAt_ = 0;
};

}  // namespace hostkit

#endif
