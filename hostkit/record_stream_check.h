// Whether a workbook's record stream is whole. The reader ends a sheet
// quietly at the end of the data, so a file cut short would otherwise
// convert into a partial sheet that looks complete.
#ifndef HOSTKIT_RECORD_STREAM_CHECK_H
#define HOSTKIT_RECORD_STREAM_CHECK_H

#include <cstdint>
#include <string>

#include "hostkit/error_codes.h"
#include "hostkit/host_environment.h"
#include "wbr_host.h"

namespace hostkit {

struct RecordStreamCheck {
    enum class Outcome {
        Whole,                 // every record up to the end-of-file record is there
        EndsWithoutEndOfFile,  // the data ends right after a whole record, before that record
        Cut,                   // the data ends inside a record's header or body
    };
    Outcome outcome = Outcome::Whole;
    // What is missing, as a phrase such as "record 0x0D at byte 120 needs 10
    // bytes, 3 remain"; empty when whole.
    std::string problem;
};

// Reads the stream from its current position to its end-of-file record
// (type 0x01) and checks that every record header and body is there in full.
RecordStreamCheck checkRecordStream(ByteStream *stream);
// The problem phrase alone: empty when the stream is whole.
std::string recordStreamProblem(ByteStream *stream);

// The same for a workbook file read through its (closed) stream: its own
// record stream, or the workbook stream of a compound file, read through the
// host's compound-file helper. error is None for a whole stream; Truncated
// with "truncated: ..." or "truncated workbook stream: ..." for one that is
// cut or, noEndOfFile set, ends without its end-of-file record;
// DamagedCompoundFile, NoWorkbookStream, NoReader or CannotOpen with their
// messages otherwise. Reading errors of the file itself are the caller's to
// tell (the stream's own).
struct WorkbookStreamCheck {
    WorkbookError error = WorkbookError::None;
    std::string message;
    bool noEndOfFile = false;
};
WorkbookStreamCheck checkWorkbookStream(HostEnvironment &host, ByteStream *file);

}  // namespace hostkit

#endif
