// The workbook stream of a compound file, read through the compound-file
// helper in the way the reader uses it: the helper loaded through the host's
// services under the reader's name, the storage opened over the file stream,
// "PerfectOffice_MAIN" tried before "NOVELL_MAIN". Everything is given back
// on destruction. For the host's own looks into a compound file (why a file
// could not be read, whether its records are whole, test fixtures).
#ifndef HOSTKIT_COMPOUND_STREAM_H
#define HOSTKIT_COMPOUND_STREAM_H

#include <string>

#include "hostkit/host_environment.h"
#include "wbr_ole.h"

namespace hostkit {

class CompoundStream {
public:
    enum class Status {
        Open,              // stream() is the workbook stream
        NoHelper,          // the helper library cannot be loaded
        NoUsableEntry,     // it loads, but its table lacks slots the reader calls
        Damaged,           // the helper cannot open the file as a compound file
        NoWorkbookStream,  // neither workbook stream name opens
    };

    // `file` is closed: the helper reopens it itself.
    CompoundStream(HostEnvironment &host, ByteStream *file);
    ~CompoundStream();
    CompoundStream(const CompoundStream &) = delete;
    CompoundStream &operator=(const CompoundStream &) = delete;

    Status status() const { return status_; }
    // The workbook stream, or null unless Open.
    ByteStream *stream() const { return stream_; }
    // The name that opened, or empty.
    const std::string &streamName() const { return streamName_; }
    // Why the helper could not be loaded (NoHelper), else empty.
    const std::string &loadError() const { return loadError_; }

private:
    HostServices *services_;
    void *library_ = nullptr;
    OleStorageApi api_{};
    OleStorage *storage_ = nullptr;
    std::string streamName_;
    ByteStream *stream_ = nullptr;
    Status status_ = Status::NoHelper;
    std::string loadError_;
};

}  // namespace hostkit

#endif
