// The copy of a small read, shared by the streams over a file and over
// memory: record headers and most bodies are a few bytes, and two fixed-size
// copies that may overlap cost less than a call to memcpy.
#ifndef HOSTKIT_SMALL_READ_H
#define HOSTKIT_SMALL_READ_H

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace hostkit {

// The most bytes copySmall copies.
constexpr uint32_t kSmallRead = 32;

inline void copySmall(uint8_t *out, const uint8_t *from, std::size_t count) {
    if (count >= 8 && count <= 16) {
        std::memcpy(out, from, 8);
        std::memcpy(out + count - 8, from + count - 8, 8);
    } else if (count > 16) {
        std::memcpy(out, from, 16);
        std::memcpy(out + count - 16, from + count - 16, 16);
    } else if (count >= 4) {
        std::memcpy(out, from, 4);
        std::memcpy(out + count - 4, from + count - 4, 4);
    } else if (count > 0) {
        out[0] = from[0];
        out[count / 2] = from[count / 2];
        out[count - 1] = from[count - 1];
    }
}

}  // namespace hostkit

#endif
