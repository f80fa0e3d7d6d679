// Whether a workbook's record stream is whole. The reader ends a sheet
// quietly at the end of the data, so a file cut short would otherwise
// convert into a partial sheet that looks complete.
#ifndef HOSTKIT_RECORD_STREAM_CHECK_H
#define HOSTKIT_RECORD_STREAM_CHECK_H

#include <cstdint>
#include <string>
#include <vector>

#include "hostkit/host_environment.h"
#include "hostkit/workbook.h"
#include "wbr_host.h"

namespace hostkit {

// Reads the stream from its current position to its end-of-file record
// (type 0x01) and checks that every record header and body is there in full.
// Empty when it is; otherwise what is missing, as a phrase such as "record
// 0x0D at byte 120 needs 10 bytes, 3 remain".
std::string recordStreamProblem(ByteStream *stream);

// The same for a workbook file: its own record stream, or the workbook stream
// of a compound file, read through the host's compound-file helper. When it
// is not whole, *error (when given) tells why: Truncated, CannotOpen,
// NotAWorkbook or NoWorkbookStream for a compound file, NoCompoundHelper.
std::string workbookFileProblem(HostEnvironment &host, const std::string &path,
                                WorkbookError *error = nullptr);
// The same for a workbook held in memory.
std::string workbookBytesProblem(HostEnvironment &host, std::vector<uint8_t> bytes,
                                 WorkbookError *error = nullptr);

}  // namespace hostkit

#endif
