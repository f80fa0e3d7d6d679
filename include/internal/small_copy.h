// Copies of a few bytes whose count is known only at run time, for the short
// texts of cells: fixed-size moves that may overlap cost less than a call to
// memcpy, whose dispatch on the size costs more than such a copy. Shared by
// the module's parts and the converter; no boundary, so not installed.
#ifndef WBR_INTERNAL_SMALL_COPY_H
#define WBR_INTERNAL_SMALL_COPY_H

#include <cstddef>
#include <cstring>

namespace wbr {

// Copies `count` bytes from `from` to `out`; the two do not overlap.
[[gnu::always_inline]] inline void copyFewBytes(char *out, const char *from, std::size_t count) {
    if (count >= 8 && count <= 16) {
        std::memcpy(out, from, 8);
        std::memcpy(out + count - 8, from + count - 8, 8);
    } else if (count >= 4 && count < 8) {
        std::memcpy(out, from, 4);
        std::memcpy(out + count - 4, from + count - 4, 4);
    } else if (count > 0 && count < 4) {
        out[0] = from[0];
        out[count / 2] = from[count / 2];
        out[count - 1] = from[count - 1];
    } else if (count > 16) {
        std::memcpy(out, from, count);
    }
}

}  // namespace wbr

#endif
