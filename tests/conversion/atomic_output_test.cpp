/*
 * Checks that an output file holds either its old content or all of the new, whatever happens in
 * between. AtomicFile is used directly as open, write, commit, and an object destroyed before
 * commit drops what was written. writeWholeOutput is tried on other kinds of target: a FIFO or
 * device is written in place, a link to a regular file is followed, and a folder or socket is
 * refused. Each test also lists its temporary folder, where a leftover file would show.
 * useNamedFilesOnly acts on the whole process, so a test that sets it outside a child must reset
 * it.
 */
#include "conversion/atomic_output.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "support/cli_fifo.h"
#include "support/cli_run.h"

namespace wbrconv {
namespace {

namespace fs = std::filesystem;

TEST(AtomicOutput, CommitReplacesTheTargetAndKeepsItsPermissions) {
    clitest::TempDir dir;
    std::string target = dir.file("out.csv", "old");
    // A newly created file usually has mode 0644 or 0600, so finding 0640 after the commit shows
    // that the mode was carried over from the old file.
    ASSERT_EQ(chmod(target.c_str(), 0640), 0);
    AtomicFile file;
    std::string error;
    ASSERT_TRUE(file.open(target, error)) << error;
    ASSERT_TRUE(file.write("new ", error));
    ASSERT_TRUE(file.write(std::string(100000, 'x'), error));  // past one buffer
    EXPECT_EQ(clitest::readFile(target), "old");               // untouched until commit
    ASSERT_TRUE(file.commit(error)) << error;
    EXPECT_EQ(clitest::readFile(target), "new " + std::string(100000, 'x'));
    // The mask leaves the nine permission bits, here 0640: read and write for the owner, read for
    // the group.
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"out.csv"});
}

TEST(AtomicOutput, AnUncommittedFileLeavesTheTargetAndNoTemporaryFile) {
    clitest::TempDir dir;
    std::string target = dir.file("out.csv", "keep me");
    {
        // The inner block destroys the object without a commit, so the checks after it see what
        // the destructor left.
        AtomicFile file;
        std::string error;
        ASSERT_TRUE(file.open(target, error));
        ASSERT_TRUE(file.write(std::string(200000, 'x'), error));
    }
    EXPECT_EQ(clitest::readFile(target), "keep me");
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"out.csv"});
}

TEST(AtomicOutput, RefusesAFolderOrAMissingFolderAsTarget) {
    clitest::TempDir dir;
    std::string error;
    AtomicFile file;
    EXPECT_FALSE(file.open(dir.path(), error));
    EXPECT_NE(error.find("is a directory"), std::string::npos) << error;
    // The same object is opened again after a refusal, so a failed open must leave it usable.
    EXPECT_FALSE(file.open(dir.path() + "/missing/out.csv", error));
    EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
    EXPECT_TRUE(dir.entries().empty());
}

// A Unix socket bound at path; -1 when none could be made.
int boundSocket(const std::string &path) {
    sockaddr_un address{};
    // The path needs room for its terminating null. With the 108 bytes Linux has here, 107
    // characters fit and 108 are refused.
    if (path.size() >= sizeof address.sun_path) return -1;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    // bind creates the socket's entry in the folder, and listening isn't needed for that. The
    // entry stays when the descriptor is closed, so the caller can still check it afterwards.
    if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        close(fd);
        fd = -1;
    }
    return fd;
}

TEST(AtomicOutput, AFifoIsWrittenInPlace) {
    clitest::TempDir dir;
    std::string fifo = dir.join("pipe");
    // The reader has to be there before the write, since opening a FIFO for writing normally waits
    // for a reader.
    clitest::FifoReader reader(fifo);
    ASSERT_TRUE(reader.ok());
    // That is 300,006 bytes against the usual 65,536 of a Linux pipe, so the writer must carry on
    // while the reader empties it.
    std::string data = "first " + std::string(300000, 'x');  // more than a pipe holds
    std::string error;
    EXPECT_TRUE(writeWholeOutput(fifo, data, error)) << error;
    EXPECT_EQ(reader.finish(), data);
    EXPECT_FALSE(reader.timedOut());
    // symlink_status looks at the entry itself, which must still be a FIFO and not a regular file
    // put in its place.
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(fifo)));
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"pipe"});
}

TEST(AtomicOutput, ALinkToADeviceWritesToTheDevice) {
    // Only ever through a link in the test folder: if the device were
    // replaced, it would be the link that went, never /dev/null itself.
    ASSERT_TRUE(fs::is_character_file("/dev/null"));
    clitest::TempDir dir;
    std::string link = dir.join("null");
    fs::create_symlink("/dev/null", link);
    std::string error;
    EXPECT_TRUE(writeWholeOutput(link, std::string(100000, 'x'), error)) << error;
    ASSERT_TRUE(fs::is_character_file("/dev/null"));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::read_symlink(link), "/dev/null");
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"null"});
}

TEST(AtomicOutput, ALinkToARegularFileReplacesThatFileAndStays) {
    clitest::TempDir dir;
    fs::create_directory(dir.join("real"));
    // The real file has a folder of its own, so the listing of "real" below shows whether a
    // temporary file stayed beside it.
    std::string real = dir.file("real/out.csv", "old");
    ASSERT_EQ(chmod(real.c_str(), 0600), 0);
    std::string link = dir.join("link.csv");
    fs::create_symlink(real, link);
    std::string error;
    EXPECT_TRUE(writeWholeOutput(link, "new", error)) << error;
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(clitest::readFile(real), "new");
    EXPECT_EQ(fs::status(real).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(dir.entries("real"), std::vector<std::string>{"out.csv"});

    // A link to nothing is replaced by the file.
    std::string dangling = dir.join("dangling.csv");
    // The folder "nowhere" doesn't exist, so following this link could only fail. The link itself
    // has to give way to the file.
    fs::create_symlink(dir.join("nowhere/out.csv"), dangling);
    EXPECT_TRUE(writeWholeOutput(dangling, "made", error)) << error;
    EXPECT_FALSE(fs::is_symlink(dangling));
    EXPECT_EQ(clitest::readFile(dangling), "made");
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"dangling.csv", "link.csv", "real"}));
}

TEST(AtomicOutput, AnOpenFileNamedThroughProcSelfFdIsReplacedWhereItIs) {
    // What -o /dev/stdout comes to when standard output is a file; a link in
    // the test folder stands for /dev/stdout.
    clitest::TempDir dir;
    std::string file = dir.file("redirected.csv", "");
    int fd = ::open(file.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    std::string link = dir.join("stdout");
    // The kernel resolves /proc/self/fd/N to the open file, so the target is reached through two
    // links: this one and the one in /proc.
    fs::create_symlink("/proc/self/fd/" + std::to_string(fd), link);
    std::string error;
    EXPECT_TRUE(writeWholeOutput(link, "a,b\r\n", error)) << error;
    close(fd);
    EXPECT_TRUE(fs::is_symlink(link));
    // The file is read by its name, because the descriptor opened above may still refer to the
    // file that was replaced.
    EXPECT_EQ(clitest::readFile(file), "a,b\r\n");
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"redirected.csv", "stdout"}));
}

TEST(AtomicOutput, TargetsThatAreNeitherFilesNorDevicesAreRefusedAndKept) {
    clitest::TempDir dir;
    fs::create_directory(dir.join("folder"));
    int socketFd = boundSocket(dir.join("sock"));
    ASSERT_GE(socketFd, 0);
    const struct {
        std::string target;
        const char *why;
    } cases[] = {
        {dir.join("folder"), "is a directory"},
        {dir.join("sock"), "socket"},
        {dir.join("missing/out.csv"), "No such file or directory"},
    };
    for (const auto &c : cases) {
        std::string error;
        EXPECT_FALSE(writeWholeOutput(c.target, "data", error)) << c.target;
        // Each refusal must give its own reason, so a general failure message isn't enough.
        EXPECT_NE(error.find(c.why), std::string::npos) << error;
    }
    close(socketFd);
    EXPECT_TRUE(fs::is_socket(fs::symlink_status(dir.join("sock"))));
    EXPECT_TRUE(fs::is_directory(dir.join("folder")));
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"folder", "sock"}));
}

TEST(AtomicOutput, TheAtomicFileItselfNeverReplacesAFifo) {
    clitest::TempDir dir;
    std::string fifo = dir.join("pipe");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    AtomicFile file;
    std::string error;
    // No reader is attached, so an open that waited for one would hang. AtomicFile must refuse at
    // once, while writeWholeOutput accepts a FIFO.
    EXPECT_FALSE(file.open(fifo, error));
    EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(fifo)));
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"pipe"});
}

namespace {

// Runs body in a child process and returns its wait status.
template <typename Body>
int inChild(Body body) {
    pid_t child = fork();
    // The child works on a copy of the memory, so settings made in body don't reach the tests that
    // follow. _exit ends it without running destructors or exit handlers, which would otherwise
    // act a second time for the parent's objects.
    if (child == 0) {
        body();
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return status;
}

}  // namespace

// Whatever ends the process while a file is written, no temporary file stays:
// the unnamed file needs nothing, the named one is removed on the signals
// that end a process by default; a file-size limit is a failed write.
TEST(AtomicOutput, NoTemporaryFileOutlivesASignal) {
    for (bool namedOnly : {false, true}) {
        for (int signalNumber : {SIGKILL, SIGTERM, SIGPIPE, SIGALRM, SIGUSR1, SIGHUP}) {
            if (namedOnly && signalNumber == SIGKILL) continue;  // nothing can catch it
            clitest::TempDir dir;
            std::string target = dir.file("out.csv", "keep me");
            int status = inChild([&] {
                AtomicFile::useNamedFilesOnly(namedOnly);
                AtomicFile file;
                std::string error;
                // Status 3 means the file couldn't be written and 4 that the signal didn't end the
                // process. Both are normal exits, so the WIFSIGNALED check fails on them.
                if (!file.open(target, error) || !file.write(std::string(300000, 'x'), error))
                    _exit(3);
                raise(signalNumber);
                _exit(4);
            });
            // The process must still die of the signal itself, so cleaning up may not turn it into
            // a normal exit.
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signalNumber)
                << "signal " << signalNumber << (namedOnly ? " named" : " unnamed");
            EXPECT_EQ(clitest::readFile(target), "keep me");
            EXPECT_EQ(dir.entries(), std::vector<std::string>{"out.csv"})
                << "signal " << signalNumber << (namedOnly ? " named" : " unnamed");
        }
    }
    clitest::TempDir dir;
    std::string target = dir.join("out.csv");
    int status = inChild([&] {
        // The limit is set in a child because an ordinary process can't raise a lowered hard limit
        // again. Passing it also sends SIGXFSZ, which ends a process by default, so the expected
        // exit status 0 needs that signal to be held off.
        struct rlimit limit = {100000, 100000};
        setrlimit(RLIMIT_FSIZE, &limit);
        AtomicFile file;
        std::string error;
        if (!file.open(target, error)) _exit(3);
        // Buffered data may reach the disk only at commit, so either call may be the one that
        // fails.
        bool wrote = file.write(std::string(300000, 'x'), error) && file.commit(error);
        _exit(!wrote && error.find("File too large") != std::string::npos ? 0 : 5);
    });
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_TRUE(dir.entries().empty());
}

TEST(AtomicOutput, TheNamedFormReplacesTheTargetToo) {
    AtomicFile::useNamedFilesOnly(true);
    clitest::TempDir dir;
    std::string target = dir.file("out.csv", "old");
    AtomicFile file;
    std::string error;
    ASSERT_TRUE(file.open(target, error)) << error;
    ASSERT_TRUE(file.write("new", error));
    // The two entries are the target and the temporary file. The unnamed form would show the
    // target alone.
    EXPECT_EQ(dir.entries().size(), 2u) << "the named temporary file is there while writing";
    ASSERT_TRUE(file.commit(error)) << error;
    // Later tests in this process should get the default form again.
    AtomicFile::useNamedFilesOnly(false);
    EXPECT_EQ(clitest::readFile(target), "new");
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"out.csv"});
}

}  // namespace
}  // namespace wbrconv
