// Translated number formats as ODF data styles (number:number-style,
// number:percentage-style, number:date-style, number:time-style,
// number:text-style), with style:map for the sections of values below 0
// and of 0.
#ifndef WBR_CONVERSION_ODS_NUMBER_STYLES_H
#define WBR_CONVERSION_ODS_NUMBER_STYLES_H

#include <string>

#include "conversion/number_format_translation.h"

namespace wbrconv {

// Appends the data style named name for format; false (nothing appended)
// for the general form, which needs none.
bool appendOdsDataStyle(std::string &out, const std::string &name, const TargetFormat &format);

// Whether a cell under format holds an ODF time of day (a time style).
bool isOdsTimeStyle(const TargetFormat &format);

}  // namespace wbrconv

#endif
