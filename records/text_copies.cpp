/*
 * Copies a text of known length into a NUL-terminated block of the host's pool, refusing lengths
 * that overflow 32 bits.
 */
#include "records/text_copies.h"

#include <cstring>

namespace wbr {

char *copyToPool(HostServices *host, const char *text, std::size_t length) {
    if (length >= UINT32_MAX) return nullptr;
    auto *copy = static_cast<char *>(host->alloc(&host->pool, static_cast<uint32_t>(length + 1)));
    if (!copy) return nullptr;
    copyFewBytes(copy, text, length);
    copy[length] = '\0';
    return copy;
}

}  // namespace wbr
