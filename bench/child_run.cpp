/*
 * Starts programs as child processes and collects what they report through a pipe. runChild goes
 * through a measuring helper that prints the program's status, time and peak memory; bestOfRounds
 * repeats it for several programs in turn, and roundRatio compares two of the results.
 * captureChild runs a program directly and keeps its whole output. Both ways of starting follow
 * the same order: close the parent's write end, read to the end of the pipe, then wait for the
 * child.
 */
#include "bench/child_run.h"

#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern char **environ;

namespace bench {

namespace {

// Expects the raw status from waitpid, not an exit code.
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
        // A read cut short by a signal is tried again; any other error ends the text like the end
        // of the pipe, with what came so far.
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
    // These pointers lead into the strings of words, which must not change or go away before the
    // spawn.
    for (std::string &word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    int report[2];
    // Close-on-exec keeps the pipe's own descriptors out of the helper; the copy made as its
    // standard output does not carry the flag and stays open.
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
    // While the parent holds a write end, readAll would never see the end of the pipe.
    close(report[1]);
    // posix_spawn returns the error number itself, so strerror gets that and not errno.
    if (spawned != 0) {
        close(report[0]);
        run.error = "cannot start " + helper + ": " + std::strerror(spawned);
        return run;
    }
    // Reading comes before waiting, since a child blocked on a full pipe would never exit.
    const std::string text = readAll(report[0]);
    close(report[0]);
    int helperStatus = 0;
    pid_t waited;
    do {
        waited = waitpid(child, &helperStatus, 0);
    } while (waited == -1 && errno == EINTR);

    // Two statuses are in play: helperStatus is the helper's own, and status is the program's, as
    // a raw wait status in the report. A report of "256 0.125 20480" means the program exited with
    // 1 after 0.125 seconds, with a peak of 20480 KiB.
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

std::vector<BestRun> bestOfRounds(const std::string &helper,
                                  const std::vector<Invocation> &invocations, int rounds) {
    std::vector<BestRun> best(invocations.size());
    for (BestRun &run : best) {
        run.ok = true;
        // Larger than any real time, so the first good round replaces it.
        run.seconds = 1e300;
    }
    for (int round = 0; round < rounds; ++round)
        for (std::size_t i = 0; i < invocations.size(); ++i) {
            if (!best[i].ok) continue;
            ChildRun now = runChild(helper, invocations[i].program, invocations[i].arguments);
            if (!now.ok) {
                best[i].ok = false;
                best[i].error = now.error;
                continue;
            }
            best[i].seconds = std::min(best[i].seconds, now.seconds);
            best[i].maxRssKiB = std::max(best[i].maxRssKiB, now.maxRssKiB);
            // An invocation stops at its first failure, so entry r is always round r and
            // roundRatio can pair two lists by index.
            best[i].rounds.push_back(now.seconds);
        }
    return best;
}

// Pairs the rounds both have: ratios of 1.1, 1.3 and 2.0 give 1.3, and an even count gives the
// mean of the middle two. With no usable pair it falls back to the best times, or to 0 if b has
// none.
double roundRatio(const BestRun &a, const BestRun &b) {
    std::vector<double> ratios;
    for (std::size_t r = 0; r < a.rounds.size() && r < b.rounds.size(); ++r)
        if (b.rounds[r] > 0) ratios.push_back(a.rounds[r] / b.rounds[r]);
    if (ratios.empty()) return b.seconds > 0 ? a.seconds / b.seconds : 0;
    std::sort(ratios.begin(), ratios.end());
    const std::size_t middle = ratios.size() / 2;
    return ratios.size() % 2 ? ratios[middle] : (ratios[middle - 1] + ratios[middle]) / 2;
}

CapturedRun captureChild(const std::vector<std::string> &argv,
                         const std::vector<std::string> &settings, const std::vector<int> &cpus) {
    CapturedRun run;
    // A copy, because execv takes pointers to non-const characters.
    std::vector<std::string> words = argv;
    std::vector<char *> pointers;
    for (std::string &word : words) pointers.push_back(word.data());
    pointers.push_back(nullptr);
    int output[2];
    if (pipe2(output, O_CLOEXEC) != 0) {
        run.error = std::string("pipe failed: ") + std::strerror(errno);
        return run;
    }
    // fork rather than posix_spawn: the child sets its own processors.
    const pid_t child = fork();
    if (child == 0) {
        dup2(output[1], STDOUT_FILENO);
        // putenv keeps the pointer rather than a copy, which is enough here as execv follows. The
        // change stays in the child's own environment.
        for (const std::string &setting : settings) putenv(const_cast<char *>(setting.c_str()));
        if (!cpus.empty()) {
            cpu_set_t set;
            CPU_ZERO(&set);
            for (int cpu : cpus) CPU_SET(cpu, &set);
            // _exit leaves the stdio buffers copied from the parent unflushed. The codes reach the
            // caller in run.error: 126 for the processors, 127 for a program that could not be
            // started.
            if (sched_setaffinity(0, sizeof set, &set) != 0) _exit(126);
        }
        // execv does not search PATH, so the first word must be a path to the program.
        execv(pointers[0], pointers.data());
        _exit(127);
    }
    close(output[1]);
    if (child < 0) {
        close(output[0]);
        run.error = std::string("fork failed: ") + std::strerror(errno);
        return run;
    }
    run.output = readAll(output[0]);
    close(output[0]);
    int status = 0;
    pid_t waited;
    do {
        waited = waitpid(child, &status, 0);
    } while (waited == -1 && errno == EINTR);
    if (waited == child && WIFEXITED(status) && WEXITSTATUS(status) == 0)
        run.ok = true;
    else
        run.error = describeStatus(argv.front(), status);
    return run;
}

}  // namespace bench
