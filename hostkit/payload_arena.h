// The host's side of the element-payload allocator: texts that the reader
// places in elements come from here, and the host frees them once it has used
// the element.
//
// A host frees every text of an element right after it has used the element,
// so the arena hands out pieces of a few kept chunks and forgets them all at
// once in releaseAll(), which costs nothing per text. A piece is followed by a
// guard gap that AddressSanitizer and memcheck see as unaddressable, and every
// piece is unaddressable again after releaseAll(), so that overruns and late
// uses are caught as with separate heap blocks. Large texts get heap blocks of
// their own.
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

    // Forgets every block handed out so far. Mostly an element's one text,
    // in the first chunk, with nothing to mark for the sanitizers: inline.
    void releaseAll() {
        lastBlock_ = nullptr;
        if (chunk_ == 0 && large_.empty() && !marksPieces_) {
            used_ = 0;
            live_ = 0;
            return;
        }
        releaseMarked();
    }
    // The nth allocation from now on (1-based) returns null; 0 turns it off.
    void failAllocation(uint64_t nth) { failAt_ = nth ? attempts_ + nth : 0; }

    // The size asked for the block at `block` when it is the one handed out
    // last, else 0: a host that knows a text's block can find its end
    // without reading past it.
    std::size_t lastBlockSize(const void *block) const {
        return block && block == lastBlock_ ? lastSize_ : 0;
    }

    // Blocks handed out since the last releaseAll().
    std::size_t liveBlocks() const { return live_; }
    uint64_t attempts() const { return attempts_; }

    static constexpr std::size_t kChunkBytes = 64 * 1024;
    // Larger blocks come from the heap one by one.
    static constexpr std::size_t kLargestPiece = 4 * 1024;

private:
    static void *allocate(uint32_t handle, uint32_t reserved1, uint32_t size, uint32_t reserved2);
    void releaseMarked();
    // Pieces are made unaddressable (under AddressSanitizer or memcheck).
    static const bool marksPieces_;
    // Pieces beyond the chunk at hand, and large blocks.
    [[gnu::noinline]] void *take(std::size_t size);

    uint32_t handle_;
    std::vector<unsigned char *> chunks_;  // kept from one release to the next
    std::size_t chunk_ = 0;                // the chunk pieces come from now
    std::size_t used_ = 0;                 // bytes of it handed out
    std::vector<void *> large_;            // heap blocks, freed on release
    std::size_t live_ = 0;
    const void *lastBlock_ = nullptr;  // handed out last, and its size
    std::size_t lastSize_ = 0;
    uint64_t attempts_ = 0;
    uint64_t failAt_ = 0;
};

}  // namespace hostkit

#endif
