// Texts copied into the host's memory: into the pool for what the module
// keeps (and for the header and footer copies that the host frees), and into
// the element-payload allocator for display texts.
#ifndef WBR_RECORDS_TEXT_COPIES_H
#define WBR_RECORDS_TEXT_COPIES_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "internal/small_copy.h"
#include "wbr_host.h"

namespace wbr {

// A pool block with `length` bytes of text and a NUL; null when the pool
// refuses it.
char *copyToPool(HostServices *host, const char *text, std::size_t length);

// The same from the element-payload allocator; null when it refuses, or for
// a text whose size a 32-bit length cannot hold. Inline: nearly every cell
// takes it.
inline char *copyToPayload(PayloadAllocFn payloadAlloc, uint32_t payloadHandle, const char *text,
                           std::size_t length) {
    if (length >= UINT32_MAX) return nullptr;
    auto *copy =
        static_cast<char *>(payloadAlloc(payloadHandle, 0, static_cast<uint32_t>(length + 1), 0));
    if (!copy) return nullptr;
    copyFewBytes(copy, text, length);
    copy[length] = '\0';
    return copy;
}

}  // namespace wbr

#endif
