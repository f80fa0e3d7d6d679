// The writers' names for the Windows-1252 to UTF-8 conversion, which lives in
// the reference host so that the C API converts texts the same way.
#ifndef WBR_CONVERSION_TEXT_ENCODING_H
#define WBR_CONVERSION_TEXT_ENCODING_H

#include "hostkit/text_encoding.h"

namespace wbrconv {

using hostkit::appendUtf8;
using hostkit::appendUtf8From1252;
using hostkit::codePointFrom1252;
using hostkit::utf8From1252;
using hostkit::utf8SequenceLength;
using hostkit::validUtf8;

}  // namespace wbrconv

#endif
