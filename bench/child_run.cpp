#include "bench/child_run.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

extern char **environ;

namespace bench {

ChildRun runChild(const std::string &program, const std::vector<std::string> &arguments) {
    ChildRun run;
    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(program.c_str()));
    for (const std::string &argument : arguments)
        argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);

    pid_t child = 0;
    const auto start = std::chrono::steady_clock::now();
    const int spawned =
        posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        run.error = "cannot start " + program + ": " + std::strerror(spawned);
        return run;
    }
    int status = 0;
    rusage usage{};
    pid_t waited;
    do {
        waited = wait4(child, &status, 0, &usage);
    } while (waited == -1 && errno == EINTR);
    const auto stop = std::chrono::steady_clock::now();
    if (waited != child) {
        run.error = std::string("wait failed: ") + std::strerror(errno);
        return run;
    }
    run.seconds = std::chrono::duration<double>(stop - start).count();
    run.maxRssKiB = usage.ru_maxrss;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        run.ok = true;
    else if (WIFEXITED(status))
        run.error = program + " exited with status " + std::to_string(WEXITSTATUS(status));
    else
        run.error = program + " ended by signal " + std::to_string(WTERMSIG(status));
    return run;
}

}  // namespace bench
