// Which file a path leads to, so that an output is never written over a file
// being read. The platform's form lives in file_identity_<platform>.cpp.
#ifndef WBR_CONVERSION_FILE_IDENTITY_H
#define WBR_CONVERSION_FILE_IDENTITY_H

#include <cstdint>
#include <string>

namespace wbrconv {

struct FileIdentity {
    uint64_t device = 0;
    uint64_t file = 0;  // the file's number on that device

    bool operator==(const FileIdentity &other) const = default;
};

// The identity of the file that path leads to, links followed; false when
// there is no such file or it cannot be looked at.
bool identifyFile(const std::string &path, FileIdentity &identity);

// The identity of what standard output is open on; false when it cannot be
// looked at.
bool identifyStandardOutput(FileIdentity &identity);
// The identity of the file standard input is open on; false when it is no
// file (a pipe, a terminal) or cannot be looked at.
bool identifyStandardInput(FileIdentity &identity);

}  // namespace wbrconv

#endif
