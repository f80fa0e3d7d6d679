// Writes OLE compound files in memory, for fixtures and sample workbooks:
// every stream goes into the root storage.
#ifndef HOSTKIT_COMPOUND_WRITER_H
#define HOSTKIT_COMPOUND_WRITER_H

#include <cstdint>
#include <string>
#include <vector>

namespace hostkit {

// A stream to write: its name in the root storage and its bytes. (Not to be
// confused with CompoundStream, the reading side in compound_stream.h.)
struct NamedStream {
    std::string name;
    std::vector<uint8_t> data;
};

// The bytes of a compound file holding these streams in its root storage;
// empty when the writer fails or a name cannot be stored: empty, longer than
// 31 characters, not UTF-8, or given twice.
std::vector<uint8_t> writeCompoundFile(const std::vector<NamedStream> &streams);

}  // namespace hostkit

#endif
