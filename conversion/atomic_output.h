// Output files that appear complete or not at all: everything is written to a
// temporary file in the target's folder, which takes the target's place only
// once the whole content has been written and flushed. The temporary file has
// no name until then where the system allows (conversion/unnamed_file.h), so nothing
// is left whatever ends the process; elsewhere it is a named file that is
// removed on failure and on the signals that end a process by default. Targets that
// cannot be replaced that way (a device such as /dev/null, a FIFO) are
// written in place instead.
#ifndef WBR_CONVERSION_ATOMIC_OUTPUT_H
#define WBR_CONVERSION_ATOMIC_OUTPUT_H

#include <string>
#include <string_view>

namespace wbrconv {

class AtomicFile {
public:
    // Named temporary files only, as on a system without unnamed ones; for
    // tests of that form.
    static void useNamedFilesOnly(bool namedOnly);

    AtomicFile() = default;
    AtomicFile(const AtomicFile &) = delete;
    AtomicFile &operator=(const AtomicFile &) = delete;
    // Removes the temporary file unless commit() succeeded.
    ~AtomicFile();

    // Creates the temporary file beside target. False with a message naming
    // the problem (target is a folder or not a regular file, folder missing
    // or not writable).
    bool open(const std::string &target, std::string &error);
    bool write(std::string_view data, std::string &error);
    // Flushes, gives the file the target's permissions (or the usual ones for
    // a new file) and renames it over the target, or over the file that the
    // target links to.
    bool commit(std::string &error);
    // Drops the temporary file; the target is left as it was.
    void discard();

    const std::string &target() const { return target_; }

private:
    bool flush(std::string &error);

    std::string target_;       // as given, for messages
    std::string destination_;  // what the rename replaces: target, or where its link leads
    std::string tempPath_;     // empty for an unnamed file
    std::string buffer_;
    int fd_ = -1;
};

// Output to stdout (target "" or "-"), written in place to a target that
// exists and is neither a regular file nor a folder (a device, a FIFO), or
// else to an AtomicFile; buffered. Symbolic links are followed: a link to a
// device writes to the device, a link to a regular file replaces that file.
class Output {
public:
    Output() = default;
    Output(const Output &) = delete;
    Output &operator=(const Output &) = delete;
    ~Output();

    bool open(const std::string &target, std::string &error);
    bool write(std::string_view data, std::string &error);
    bool finish(std::string &error);
    // A file target is left as it was; what went to stdout or in place stays.
    void discard();
    bool toStdout() const { return kind_ == Kind::Stdout; }

private:
    enum class Kind { Stdout, InPlace, Replaced };

    bool openInPlace(const std::string &target, std::string &error);
    bool writeDirect(std::string_view data, std::string &error);
    bool flushDirect(std::string &error);
    void closeInPlace();

    AtomicFile file_;
    std::string buffer_;
    std::string name_;  // for messages: "standard output" or the target
    int fd_ = -1;       // stdout or the in-place target
    Kind kind_ = Kind::Stdout;
};

// Files no output may replace or write into: the workbooks being read. An
// output whose target leads to one of them (by any name, link or hard link)
// fails to open, and the file stays as it is.
void protectFromOutput(const std::string &path);
// The message for a target that leads to a protected file, else empty.
std::string protectedTargetProblem(const std::string &target);

// Writes all of data to target ("" or "-" for stdout), atomically for files.
bool writeWholeOutput(const std::string &target, std::string_view data, std::string &error);

}  // namespace wbrconv

#endif
