#include "hostkit/payload_arena.h"

#include <cstdlib>
#include <new>
#include <unordered_map>

namespace hostkit {

namespace {

// The callback receives a 32-bit handle, not a pointer, so live arenas are
// found by handle. Hosts drive one sheet at a time on one thread.
std::unordered_map<uint32_t, PayloadArena *> &registry() {
    static std::unordered_map<uint32_t, PayloadArena *> arenas;
    return arenas;
}

uint32_t nextHandle = 1;

}  // namespace

PayloadArena::PayloadArena() : handle_(nextHandle++) { registry()[handle_] = this; }

PayloadArena::~PayloadArena() {
    releaseAll();
    registry().erase(handle_);
}

void PayloadArena::releaseAll() {
    for (void *block : blocks_) std::free(block);
    blocks_.clear();
}

void *PayloadArena::allocate(uint32_t handle, uint32_t, uint32_t size, uint32_t) {
    auto found = registry().find(handle);
    if (found == registry().end()) return nullptr;
    PayloadArena &arena = *found->second;
    ++arena.attempts_;
    if (arena.failAt_ && arena.attempts_ == arena.failAt_) return nullptr;
    void *block = std::malloc(size ? size : 1);
    if (!block) return nullptr;
    try {
        arena.blocks_.push_back(block);
    } catch (const std::bad_alloc &) {
        // The module is built without exceptions: a full list is a refusal.
        std::free(block);
        return nullptr;
    }
    return block;
}

}  // namespace hostkit
