#include "hostkit/payload_arena.h"

#include <cstdlib>
#include <new>
#include <unordered_map>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define WBR_ARENA_POISON(at, size) ASAN_POISON_MEMORY_REGION(at, size)
#define WBR_ARENA_UNPOISON(at, size) ASAN_UNPOISON_MEMORY_REGION(at, size)
#else
#define WBR_ARENA_POISON(at, size) ((void)(at), (void)(size))
#define WBR_ARENA_UNPOISON(at, size) ((void)(at), (void)(size))
#endif

#if __has_include(<valgrind/memcheck.h>)
#include <valgrind/memcheck.h>
// A request to memcheck costs a few instructions even outside valgrind, twice
// for every text: asked only when running under it.
namespace {
bool runningOnValgrind() { return RUNNING_ON_VALGRIND != 0; }
const bool kUnderValgrind = runningOnValgrind();
}  // namespace
#define WBR_ARENA_NOACCESS(at, size) \
    (kUnderValgrind ? (void)VALGRIND_MAKE_MEM_NOACCESS(at, size) : (void)0)
#define WBR_ARENA_UNDEFINED(at, size) \
    (kUnderValgrind ? (void)VALGRIND_MAKE_MEM_UNDEFINED(at, size) : (void)0)
#else
#define WBR_ARENA_NOACCESS(at, size) ((void)(at), (void)(size))
#define WBR_ARENA_UNDEFINED(at, size) ((void)(at), (void)(size))
#endif

namespace hostkit {

namespace {

// The callback receives a 32-bit handle, not a pointer, so live arenas are
// found by handle. Hosts drive one sheet at a time on one thread, so the
// arena found last is almost always the one asked for.
std::unordered_map<uint32_t, PayloadArena *> &registry() {
    static std::unordered_map<uint32_t, PayloadArena *> arenas;
    return arenas;
}

uint32_t nextHandle = 1;
uint32_t lastHandle = 0;
PayloadArena *lastArena = nullptr;

constexpr std::size_t kAlignment = 16;
constexpr std::size_t kGuardBytes = 16;  // after each piece

std::size_t roundUp(std::size_t size) { return (size + kAlignment - 1) & ~(kAlignment - 1); }

}  // namespace

PayloadArena::PayloadArena() : handle_(nextHandle++) { registry()[handle_] = this; }

PayloadArena::~PayloadArena() {
    releaseAll();
    for (unsigned char *chunk : chunks_) {
        WBR_ARENA_UNPOISON(chunk, kChunkBytes);
        std::free(chunk);
    }
    registry().erase(handle_);
    if (lastHandle == handle_) {
        lastHandle = 0;
        lastArena = nullptr;
    }
}

#if defined(__SANITIZE_ADDRESS__)
const bool PayloadArena::marksPieces_ = true;
#elif __has_include(<valgrind/memcheck.h>)
const bool PayloadArena::marksPieces_ = kUnderValgrind;
#else
const bool PayloadArena::marksPieces_ = false;
#endif

void PayloadArena::releaseMarked() {
    if (live_ == 0 && large_.empty()) return;  // nothing handed out since the last time
    if (!large_.empty()) {
        for (void *block : large_) std::free(block);
        large_.clear();
    }
    if (chunk_ == 0) {
        // Mostly an element's one text, in the first chunk.
        if (!chunks_.empty()) {
            WBR_ARENA_POISON(chunks_[0], used_);
            WBR_ARENA_NOACCESS(chunks_[0], used_);
        }
        used_ = 0;
        live_ = 0;
        return;
    }
    // The pieces handed out become unaddressable again; the rest of the
    // chunks has stayed so.
    for (std::size_t i = 0; i <= chunk_ && i < chunks_.size(); ++i) {
        const std::size_t used = i < chunk_ ? kChunkBytes : used_;
        WBR_ARENA_POISON(chunks_[i], used);
        WBR_ARENA_NOACCESS(chunks_[i], used);
    }
    chunk_ = 0;
    used_ = 0;
    live_ = 0;
}

void *PayloadArena::take(std::size_t size) {
    const std::size_t rounded = roundUp(size ? size : 1);
    if (rounded > kLargestPiece) {
        void *block = std::malloc(size ? size : 1);
        if (!block) return nullptr;
        try {
            large_.push_back(block);
        } catch (const std::bad_alloc &) {
            // The module is built without exceptions: a full list is a refusal.
            std::free(block);
            return nullptr;
        }
        return block;
    }
    const std::size_t step = rounded + kGuardBytes;
    if (chunk_ < chunks_.size() && used_ + step > kChunkBytes) {
        ++chunk_;
        used_ = 0;
    }
    if (chunk_ == chunks_.size()) {
        auto *chunk = static_cast<unsigned char *>(std::malloc(kChunkBytes));
        if (!chunk) return nullptr;
        try {
            chunks_.push_back(chunk);
        } catch (const std::bad_alloc &) {
            std::free(chunk);
            return nullptr;
        }
        WBR_ARENA_POISON(chunk, kChunkBytes);
        WBR_ARENA_NOACCESS(chunk, kChunkBytes);
        used_ = 0;
    }
    unsigned char *piece = chunks_[chunk_] + used_;
    used_ += step;
    WBR_ARENA_UNPOISON(piece, size ? size : 1);
    WBR_ARENA_UNDEFINED(piece, size ? size : 1);
    return piece;
}

void *PayloadArena::allocate(uint32_t handle, uint32_t, uint32_t size, uint32_t) {
    PayloadArena *arena = handle == lastHandle ? lastArena : nullptr;
    if (!arena) {
        auto found = registry().find(handle);
        if (found == registry().end()) return nullptr;
        arena = found->second;
        lastHandle = handle;
        lastArena = arena;
    }
    // attempts_ is at least 1 here, so a failAt_ of 0 never matches.
    if (++arena->attempts_ == arena->failAt_) return nullptr;
    // The common case, room in the chunk at hand, here; the rest in take().
    const std::size_t rounded = roundUp(size ? size : 1);
    const std::size_t step = rounded + kGuardBytes;
    if (arena->chunk_ < arena->chunks_.size() && rounded <= kLargestPiece &&
        arena->used_ + step <= kChunkBytes) {
        unsigned char *piece = arena->chunks_[arena->chunk_] + arena->used_;
        arena->used_ += step;
        WBR_ARENA_UNPOISON(piece, size ? size : 1);
        WBR_ARENA_UNDEFINED(piece, size ? size : 1);
        ++arena->live_;
        arena->lastBlock_ = piece;
        arena->lastSize_ = size;
        return piece;
    }
    void *block = arena->take(size);
    if (block) {
        ++arena->live_;
        arena->lastBlock_ = block;
        arena->lastSize_ = size;
    }
    return block;
}

}  // namespace hostkit
