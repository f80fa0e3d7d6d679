#include "bench/child_run.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

extern char **environ;

namespace bench {

namespace {

// Spawns argv[0] with its standard output sent to outputFd, or to /dev/null
// when outputFd is -1, and waits for it.
bool spawnAndWait(char *const *argv, int outputFd, int *status, rusage *usage, double *seconds,
                  std::string *error) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (outputFd >= 0) {
        posix_spawn_file_actions_adddup2(&actions, outputFd, STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, outputFd);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    }
    pid_t child = 0;
    const auto start = std::chrono::steady_clock::now();
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        *error = std::string("cannot start ") + argv[0] + ": " + std::strerror(spawned);
        return false;
    }
    pid_t waited;
    do {
        waited = wait4(child, status, 0, usage);
    } while (waited == -1 && errno == EINTR);
    *seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (waited != child) {
        *error = std::string("wait failed: ") + std::strerror(errno);
        return false;
    }
    return true;
}

std::string describeStatus(const std::string &program, int status) {
    if (WIFEXITED(status))
        return program + " exited with status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status))
        return program + " ended by signal " + std::to_string(WTERMSIG(status));
    return program + " ended abnormally";
}

}  // namespace

int measureChild(int argc, char **argv) {
    if (argc < 1) return 2;
    std::vector<char *> childArgv(argv, argv + argc);
    childArgv.push_back(nullptr);
    int status = 0;
    rusage usage{};
    double seconds = 0;
    std::string error;
    if (!spawnAndWait(childArgv.data(), -1, &status, &usage, &seconds, &error)) {
        std::fprintf(stderr, "wbr-bench: %s\n", error.c_str());
        return 1;
    }
    std::printf("%d %.9f %ld\n", status, seconds, usage.ru_maxrss);
    return 0;
}

ChildRun runChild(const std::string &program, const std::vector<std::string> &arguments) {
    ChildRun run;
    std::vector<std::string> words{"/proc/self/exe", kMeasureChildArgument, program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char *> argv;
    for (std::string &word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        run.error = std::string("pipe failed: ") + std::strerror(errno);
        return run;
    }
    int helperStatus = 0;
    rusage helperUsage{};
    double helperSeconds = 0;
    const bool waited = spawnAndWait(argv.data(), report[1], &helperStatus, &helperUsage,
                                     &helperSeconds, &run.error);
    close(report[1]);
    char text[128] = {};
    std::size_t length = 0;
    ssize_t got;
    while (length < sizeof text - 1 &&
           ((got = read(report[0], text + length, sizeof text - 1 - length)) > 0 ||
            (got == -1 && errno == EINTR)))
        if (got > 0) length += static_cast<std::size_t>(got);
    close(report[0]);
    if (!waited) return run;

    int status = 0;
    if (!WIFEXITED(helperStatus) || WEXITSTATUS(helperStatus) != 0 ||
        std::sscanf(text, "%d %lf %ld", &status, &run.seconds, &run.maxRssKiB) != 3) {
        run.error = describeStatus("the measuring helper", helperStatus);
        return run;
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        run.ok = true;
    else
        run.error = describeStatus(program, status);
    return run;
}

}  // namespace bench
