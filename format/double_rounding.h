// Rounding of intermediate results to double. The x87 unit of 32-bit builds
// keeps more precision in its registers, which moves results that sit on a
// rounding boundary (a time of day at half a second, a fit width at half a
// character) away from what double arithmetic gives.
#ifndef WBR_FORMAT_DOUBLE_ROUNDING_H
#define WBR_FORMAT_DOUBLE_ROUNDING_H

#include <cfloat>

namespace wbr {

inline double roundedToDouble(double value) {
#if FLT_EVAL_METHOD != 0
    volatile double stored = value;
    return stored;
#else
    return value;
#endif
}

}  // namespace wbr

#endif
