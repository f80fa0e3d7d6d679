// Numeric pictures: custom format texts that begin with "N", with up to
// three sections for positive values, zero and negative values.
#ifndef WBR_FORMAT_NUMBER_PICTURE_H
#define WBR_FORMAT_NUMBER_PICTURE_H

#include <cstddef>
#include <cstdint>

namespace wbr {

// Chooses the section for the value, records it in *pictureSection (0
// positive, 1 zero, 2 negative) and lays the value out by it. Null when the picture has four
// sections or more, or the chosen one does not begin with "N".
const char *formatNumberSections(int32_t *pictureSection, const char *picture, double value);

// Lays a magnitude out by one section (length characters, at most 511
// used). The result lives in the engine's output area until the next call;
// null when the section does not begin with "N". A negative value gets a
// sign unless pictureSection is the negative section's, which shows its own.
const char *formatNumberPicture(int32_t pictureSection, const char *section, size_t length,
                                double magnitude, bool nonNegative);

}  // namespace wbr

#endif
