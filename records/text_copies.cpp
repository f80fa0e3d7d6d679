#include "records/text_copies.h"

#include <cstring>

namespace wbr {

namespace {

char *fillCopy(void *block, const char *text, std::size_t length) {
    auto *copy = static_cast<char *>(block);
    if (!copy) return nullptr;
    std::memcpy(copy, text, length);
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
