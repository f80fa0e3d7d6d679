// The output areas of the two picture engines: module-wide, so that one
// formatting call at a time uses them.
#ifndef WBR_FORMAT_PICTURE_AREA_H
#define WBR_FORMAT_PICTURE_AREA_H

#include <cstddef>

namespace wbr {

// A picture's result holds at most 511 characters.
constexpr size_t kPictureAreaSize = 512;

}  // namespace wbr

#endif
