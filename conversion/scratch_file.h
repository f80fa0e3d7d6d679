// A private temporary file that a library writes by name (libxlsxwriter
// writes its zip to a path), read back afterwards into an Output, which
// puts it in place whole or not at all. Where the system allows it has no
// name in any folder (/proc/self/fd of an unnamed file), so nothing is left
// whatever ends the process; elsewhere it is named in the temporary folder
// and removed when done.
#ifndef WBR_CONVERSION_SCRATCH_FILE_H
#define WBR_CONVERSION_SCRATCH_FILE_H

#include <string>

#include "conversion/atomic_output.h"

namespace wbrconv {

class ScratchFile {
public:
    ScratchFile() = default;
    ScratchFile(const ScratchFile &) = delete;
    ScratchFile &operator=(const ScratchFile &) = delete;
    ~ScratchFile();

    // False with a message when no temporary file can be made.
    bool open(std::string &error);
    // The name the library opens.
    const std::string &path() const { return path_; }
    // Everything in the file, written to output (not finished); false with a
    // message.
    bool copyTo(Output &output, std::string &error) const;

private:
    std::string path_;
    bool named_ = false;
    int fd_ = -1;
};

}  // namespace wbrconv

#endif
