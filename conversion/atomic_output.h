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

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace wbrconv {

// The most bytes that the outputs of one workbook may take together, so that
// a small hostile file cannot fill a disk: a write that would pass it fails,
// and so does every write after it.
class OutputBudget {
public:
    // limit: bytes; 0 for none. how: the words that explain the limit in the
    // message ("64M plus 256 per byte of the workbook; ...").
    OutputBudget(uint64_t limit = 0, std::string how = {}) : limit_(limit), how_(std::move(how)) {}
    // False with a message when `bytes` more would pass the limit.
    bool take(std::size_t bytes, std::string &error);
    uint64_t used() const { return used_; }
    uint64_t limit() const { return limit_; }

private:
    uint64_t limit_;
    uint64_t used_ = 0;
    std::string how_;
};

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
    // A file this process has just created (FreshFolder::createFile): written
    // in place and closed by finish(); FreshFolder::commit flushes it to the
    // disk.
    void openCreated(int fd, const std::string &name);
    // Everything written is appended to `into` (for tests and fuzzing).
    void openMemory(std::string &into);
    // Every write counts against budget (which must outlive the output).
    void setBudget(OutputBudget *budget) { budget_ = budget; }
    // The budget, for what a writer puts on disk beside the output (null:
    // none), and the output's name as messages give it.
    OutputBudget *budget() const { return budget_; }
    const std::string &name() const { return name_; }
    // After a write failed, every later one fails at once with the same
    // message: nothing more reaches the target.
    bool write(std::string_view data, std::string &error);
    bool finish(std::string &error);
    // A file target is left as it was; what went to stdout or in place stays.
    void discard();
    bool toStdout() const { return kind_ == Kind::Stdout; }

private:
    enum class Kind { Stdout, InPlace, Created, Replaced, Memory };

    bool openInPlace(const std::string &target, std::string &error);
    bool writeDirect(std::string_view data, std::string &error);
    bool flushDirect(std::string &error);
    void closeInPlace();

    AtomicFile file_;
    std::string buffer_;
    std::string name_;  // for messages: "standard output" or the target
    int fd_ = -1;       // stdout, the in-place target or the created file
    Kind kind_ = Kind::Stdout;
    std::string *memory_ = nullptr;
    OutputBudget *budget_ = nullptr;
    std::string failure_;  // the first failed write's message
};

// A csv folder made whole beside its target and put in its place at the end:
// a hidden folder next to the target takes the files, each created anew and
// closed once written, and commit() renames it over the target, replacing an
// old folder of that name whole, so no file of an earlier conversion stays.
// A failed or dropped folder is removed with what it holds. (A process
// killed outright leaves the hidden folder, named .wbr-partial-*, behind.)
class FreshFolder {
public:
    FreshFolder() = default;
    FreshFolder(const FreshFolder &) = delete;
    FreshFolder &operator=(const FreshFolder &) = delete;
    ~FreshFolder() { discard(); }

    // False with a message when target is there and is not a folder, or the
    // folder beside it cannot be made.
    bool open(const std::string &target, std::string &error);
    // Creates `name` in the folder, failing when something of that name is
    // there (as the file system compares names: on one that ignores case,
    // "a.csv" is there once "A.csv" is). A descriptor open for writing, or
    // -1 with exists set when the name is taken, else with a message.
    int createFile(const std::string &name, bool &exists, std::string &error);
    // The folder's path as the files in it are named, for messages.
    std::string pathOf(const std::string &name) const;
    // Flushes the files and the folder to the disk, all together (one
    // commit of the file system's journal rather than one a file), and
    // renames the folder over the target.
    bool commit(std::string &error);
    void discard();

private:
    std::string target_;                // as given, for messages
    std::string destination_;           // what the rename replaces: target, or where its link leads
    std::string fresh_;                 // the hidden folder; empty when none
    std::vector<std::string> created_;  // the files made in it
};

// Files no output may replace or write into: the workbooks being read. An
// output whose target leads to one of them (by any name, link or hard link)
// fails to open, and the file stays as it is.
void protectFromOutput(const std::string &path);
// The same for what standard input is open on, when that is a file.
void protectStandardInput();
// The message for a target that leads to a protected file, else empty.
std::string protectedTargetProblem(const std::string &target);

// Writes all of data to target ("" or "-" for stdout), atomically for files.
bool writeWholeOutput(const std::string &target, std::string_view data, std::string &error);

}  // namespace wbrconv

#endif
