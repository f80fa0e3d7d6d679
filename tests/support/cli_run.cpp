/*
 * Starts a program with posix_spawn, without a shell, and gathers its standard output, standard
 * error and exit code; it also makes the temporary folders such runs work in. The public run
 * functions all end in runWithInput, which sets up the pipes, builds the argument and environment
 * arrays, and serves the pipes from one poll loop. The child is waited for only after both outputs
 * have ended, so it can write more than a pipe holds without blocking. When a pipe or the spawn
 * fails, the result keeps its defaults: exit code -1 and no output.
 */
#include "support/cli_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "support/paths.h"

extern char **environ;

namespace clitest {

namespace fs = std::filesystem;

TempDir::TempDir() {
    std::string pattern = (fs::temp_directory_path() / "wbr-cli-test-XXXXXX").string();
    // mkdtemp fills in the X's in place, so it needs a writable buffer. On failure path_ stays
    // empty, which the destructor checks.
    if (mkdtemp(pattern.data())) path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    if (!path_.empty()) fs::remove_all(path_, ignored);
}

std::string TempDir::file(const std::string &name, const std::string &content) const {
    std::string target = join(name);
    // The unnamed stream is destroyed at the end of this statement, so the content is flushed and
    // closed before the path is returned.
    std::ofstream(target, std::ios::binary) << content;
    return target;
}

std::string TempDir::file(const std::string &name, const std::vector<uint8_t> &content) const {
    return file(name, std::string(content.begin(), content.end()));
}

std::vector<std::string> TempDir::entries(const std::string &sub) const {
    std::vector<std::string> names;
    std::error_code error;
    // The error code overload makes a folder that cannot be opened give an empty list instead of
    // an exception.
    for (const auto &entry : fs::directory_iterator(sub.empty() ? path_ : join(sub), error))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string readFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened reads as an empty string, just like an empty file.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

namespace {

// Runs program; with input, its standard input is a pipe that receives it.
RunResult runWithInput(const std::string &program, const std::vector<std::string> &args,
                       const std::vector<std::string> &extraEnv, const std::string *input) {
    RunResult result;
    // inPipe stays at -1 without input, and poll skips negative descriptors, so the loop below
    // needs no second form.
    int outPipe[2], errPipe[2], inPipe[2] = {-1, -1};
    if (pipe(outPipe) != 0) return result;
    if (pipe(errPipe) != 0 || (input && pipe(inPipe) != 0)) {
        close(outPipe[0]);
        close(outPipe[1]);
        return result;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (input) {
        posix_spawn_file_actions_adddup2(&actions, inPipe[0], STDIN_FILENO);
        // If the child kept the write end of its own input pipe, it would never see the end of its
        // input.
        posix_spawn_file_actions_addclose(&actions, inPipe[1]);
        // A blocking write could stall here while the child stalls on a full output pipe that
        // nobody is reading.
        fcntl(inPipe[1], F_SETFL, O_NONBLOCK);
        fcntl(inPipe[1], F_SETFD, FD_CLOEXEC);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    }
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, outPipe[0]);
    posix_spawn_file_actions_addclose(&actions, errPipe[0]);

    std::vector<std::string> argStrings = {program};
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    std::vector<char *> argv;
    // The pointers lead into argStrings, which must not change from here until the spawn. The same
    // holds for envStrings below.
    for (std::string &arg : argStrings) argv.push_back(arg.data());
    argv.push_back(nullptr);

    std::vector<std::string> envStrings;
    for (char **entry = environ; *entry; ++entry)
        if (std::strncmp(*entry, "WBR_", 4) != 0) envStrings.emplace_back(*entry);
    envStrings.insert(envStrings.end(), extraEnv.begin(), extraEnv.end());
    std::vector<char *> envp;
    for (std::string &entry : envStrings) envp.push_back(entry.data());
    envp.push_back(nullptr);

    pid_t pid = -1;
    int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent gives up its write ends, as a read reports the end only once no writer is left.
    close(outPipe[1]);
    close(errPipe[1]);
    if (input) close(inPipe[0]);
    if (input && spawned != 0) close(inPipe[1]);
    // A program that stops reading early must not end the test with SIGPIPE.
    if (input) signal(SIGPIPE, SIG_IGN);
    std::size_t sent = 0;
    if (spawned == 0) {
        pollfd fds[3] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}, {inPipe[1], POLLOUT, 0}};
        std::string *sinks[2] = {&result.out, &result.err};
        int open = 2;
        // Empty input has nothing to write, so closing at once tells the child that its input has
        // ended.
        if (input && input->empty()) {
            close(inPipe[1]);
            fds[2].fd = -1;
        }
        while (open > 0) {
            if (poll(fds, 3, -1) < 0) break;
            if (fds[2].fd >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
                ssize_t put = write(fds[2].fd, input->data() + sent, input->size() - sent);
                if (put > 0) sent += static_cast<std::size_t>(put);
                // A full pipe or an interrupted write is tried again in the next round. Any other
                // error, such as EPIPE from a child that closed its input, drops the rest.
                if ((put < 0 && errno != EAGAIN && errno != EINTR) || sent == input->size()) {
                    close(fds[2].fd);
                    fds[2].fd = -1;
                }
            }
            for (int i = 0; i < 2; ++i) {
                // A closed pipe may report only POLLHUP, and read must still run to fetch the
                // remaining bytes and then the 0 that ends this output.
                if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
                char buffer[65536];
                ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
                if (got > 0) {
                    sinks[i]->append(buffer, static_cast<std::size_t>(got));
                } else {
                    fds[i].fd = -1;
                    --open;
                }
            }
        }
        // A child can close both outputs before taking all its input. Waiting with this end still
        // open could hang on a child that reads to the end.
        if (fds[2].fd >= 0) close(fds[2].fd);
        int status = 0;
        // A child ended by a signal fails WIFEXITED, so its exit code stays -1.
        if (waitpid(pid, &status, 0) == pid && WIFEXITED(status))
            result.exitCode = WEXITSTATUS(status);
    }
    close(outPipe[0]);
    close(errPipe[0]);
    return result;
}

}  // namespace

RunResult runProgram(const std::string &program, const std::vector<std::string> &args,
                     const std::vector<std::string> &extraEnv) {
    return runWithInput(program, args, extraEnv, nullptr);
}

RunResult runCli(const std::vector<std::string> &args, const std::vector<std::string> &extraEnv) {
    return runProgram(testsupport::cliPath(), args, extraEnv);
}

RunResult runCliWithInput(const std::vector<std::string> &args, const std::string &input) {
    return runWithInput(testsupport::cliPath(), args, {}, &input);
}

std::string makeSamplePath() {
    return (fs::path(testsupport::cliPath()).parent_path() / "wbr-make-sample").string();
}

}  // namespace clitest
