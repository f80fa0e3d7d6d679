// Copies of a few bytes, the size known only at run time: fixed-size moves
// that may overlap, in place of a call to memcpy, whose size dispatch costs
// more than the copy for the short texts of cells.
#ifndef WBR_FORMAT_SMALL_COPY_H
#define WBR_FORMAT_SMALL_COPY_H

#include <cstddef>
#include <cstring>

namespace wbr {

inline void copyFew(char *out, const char *from, std::size_t count) {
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
