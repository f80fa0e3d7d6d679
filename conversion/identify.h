// What a file is, told from its bytes only (hostkit::identifyFileFormat),
// in the terms archives use: the kind, the version word, the compound
// file's workbook stream, the PRONOM identifier and the MIME type.
#ifndef WBR_CONVERSION_IDENTIFY_H
#define WBR_CONVERSION_IDENTIFY_H

#include <string>

#include "hostkit/file_format.h"

namespace wbrconv {

// The registry names of an identity; "" where a kind has none.
const char *formatKindName(hostkit::FileFormat format);  // "record-stream", ...
const char *pronomIdentifier(const hostkit::FormatIdentity &identity);
// "application/x-quattropro" for the Quattro Pro kinds, "" for the others.
const char *mimeType(const hostkit::FormatIdentity &identity);
// The same with the kind's extension as a parameter:
// "application/x-quattro-pro; version=wb3"; "" when there is none.
std::string versionedMimeType(const hostkit::FormatIdentity &identity);

// A JSON string of a UTF-8 text (paths, messages); bytes that are no UTF-8
// are replaced first.
void appendJsonUtf8(std::string &out, const std::string &text);

// The identity as one JSON object (no line end); the 8-bit stream name is
// read as Windows-1252.
std::string identityJson(const hostkit::FormatIdentity &identity);
// The identity as one tab-separated text line without the file name (no
// line end), safe for a terminal: kind, stream name or "-", version word or "-", PRONOM or "-",
// MIME type or "-".
std::string identityText(const hostkit::FormatIdentity &identity);

}  // namespace wbrconv

#endif
