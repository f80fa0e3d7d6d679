#include "records/text_copies.h"

#include <cstring>

namespace wbr {

namespace {

// Display texts are mostly a few bytes: fixed-size moves that may overlap
// cost less than memcpy's dispatch on the size.
void copyText(char *out, const char *from, std::size_t count) {
    if (count >= 8 && count <= 16) {
        std::memcpy(out, from, 8);
        std::memcpy(out + count - 8, from + count - 8, 8);
    } else if (count >= 4 && count < 8) {
        std::memcpy(out, from, 4);
        std::memcpy(out + count - 4, from + count - 4, 4);
    } else {
        std::memcpy(out, from, count);
    }
}

char *fillCopy(void *block, const char *text, std::size_t length) {
    auto *copy = static_cast<char *>(block);
    if (!copy) return nullptr;
    copyText(copy, text, length);
    copy[length] = '\0';
    return copy;
}

}  // namespace

char *copyToPool(HostServices *host, const char *text, std::size_t length) {
    if (length >= UINT32_MAX) return nullptr;
    return fillCopy(host->alloc(&host->pool, static_cast<uint32_t>(length + 1)), text, length);
}

char *copyToPayload(PayloadAllocFn payloadAlloc, uint32_t payloadHandle, const char *text,
                    std::size_t length) {
    if (length >= UINT32_MAX) return nullptr;
    return fillCopy(payloadAlloc(payloadHandle, 0, static_cast<uint32_t>(length + 1), 0), text,
                    length);
}

}  // namespace wbr
