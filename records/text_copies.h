// Texts copied into the host's memory: into the pool for what the module
// keeps (and for the header and footer copies that the host frees), and into
// the element-payload allocator for display texts.
#ifndef WBR_RECORDS_TEXT_COPIES_H
#define WBR_RECORDS_TEXT_COPIES_H

#include <cstddef>
#include <cstdint>

#include "wbr_host.h"

namespace wbr {

// A pool block with `length` bytes of text and a NUL; null when the pool
// refuses it.
char *copyToPool(HostServices *host, const char *text, std::size_t length);
// The same from the element-payload allocator; null when it refuses, or for
// a text whose size a 32-bit length cannot hold.
char *copyToPayload(PayloadAllocFn payloadAlloc, uint32_t payloadHandle, const char *text,
                    std::size_t length);

}  // namespace wbr

#endif
