#include "bench/child_run.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

extern char **environ;

namespace bench {

namespace {

std::string describeStatus(const std::string &program, int status) {
    if (WIFEXITED(status))
        return program + " exited with status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status))
        return program + " ended by signal " + std::to_string(WTERMSIG(status));
    return program + " ended abnormally";
}

// The helper's report line, read to the end of the pipe.
std::string readAll(int fd) {
    std::string text;
    char chunk[256];
    for (;;) {
        const ssize_t got = read(fd, chunk, sizeof chunk);
        if (got > 0)
            text.append(chunk, static_cast<std::size_t>(got));
        else if (got == 0 || errno != EINTR)
            return text;
    }
}

}  // namespace

ChildRun runChild(const std::string &helper, const std::string &program,
                  const std::vector<std::string> &arguments, const std::string &outputFile) {
    ChildRun run;
    std::vector<std::string> words{helper};
    if (!outputFile.empty()) words.insert(words.end(), {"-o", outputFile});
    words.push_back(program);
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char *> argv;
    for (std::string &word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        run.error = std::string("pipe failed: ") + std::strerror(errno);
        return run;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, report[1], STDOUT_FILENO);
    pid_t child = 0;
    const int spawned =
        posix_spawn(&child, helper.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(report[1]);
    if (spawned != 0) {
        close(report[0]);
        run.error = "cannot start " + helper + ": " + std::strerror(spawned);
        return run;
    }
    const std::string text = readAll(report[0]);
    close(report[0]);
    int helperStatus = 0;
    pid_t waited;
    do {
        waited = waitpid(child, &helperStatus, 0);
    } while (waited == -1 && errno == EINTR);

    int status = 0;
    if (waited != child || !WIFEXITED(helperStatus) || WEXITSTATUS(helperStatus) != 0 ||
        std::sscanf(text.c_str(), "%d %lf %ld", &status, &run.seconds, &run.maxRssKiB) != 3) {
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
