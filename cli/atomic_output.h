// Output files that appear complete or not at all: everything is written to a
// temporary file in the target's folder, which is renamed over the target
// only once the whole content has been written and flushed.
#ifndef WBR_CLI_ATOMIC_OUTPUT_H
#define WBR_CLI_ATOMIC_OUTPUT_H

#include <string>
#include <string_view>

namespace wbrcli {

class AtomicFile {
public:
    AtomicFile() = default;
    AtomicFile(const AtomicFile &) = delete;
    AtomicFile &operator=(const AtomicFile &) = delete;
    // Removes the temporary file unless commit() succeeded.
    ~AtomicFile();

    // Creates the temporary file beside target. False with a message naming
    // the problem (target is a folder, folder missing or not writable).
    bool open(const std::string &target, std::string &error);
    bool write(std::string_view data, std::string &error);
    // Flushes, gives the file the target's permissions (or the usual ones for
    // a new file) and renames it over the target.
    bool commit(std::string &error);
    // Drops the temporary file; the target is left as it was.
    void discard();

    const std::string &target() const { return target_; }

private:
    bool flush(std::string &error);

    std::string target_;
    std::string tempPath_;
    std::string buffer_;
    int fd_ = -1;
};

// Output to stdout (target "" or "-") or to an AtomicFile, buffered.
class Output {
public:
    bool open(const std::string &target, std::string &error);
    bool write(std::string_view data, std::string &error);
    bool finish(std::string &error);
    void discard() { file_.discard(); }
    bool toStdout() const { return toStdout_; }

private:
    bool flushStdout(std::string &error);

    AtomicFile file_;
    std::string buffer_;
    bool toStdout_ = true;
};

// Writes all of data to target ("" or "-" for stdout), atomically for files.
bool writeWholeOutput(const std::string &target, std::string_view data, std::string &error);

}  // namespace wbrcli

#endif
