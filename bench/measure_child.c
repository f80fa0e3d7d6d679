/* wbr-bench-measure [-o FILE] PROGRAM [ARGUMENT...]: runs the program with its
 * standard output sent to /dev/null (or to FILE), waits for it and prints
 * "<wait status> <seconds> <max RSS KiB>" on standard output.
 *
 * The kernel starts a child's peak resident set at the peak of the process
 * image it was spawned from, so the tool is spawned from this small program
 * rather than from the benchmark, which holds the generated workbooks. Plain C
 * keeps that starting point far below the tool's own size. */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char **environ;

static double now(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

int main(int argc, char **argv) {
    const char *out = "/dev/null";
    if (argc > 2 && strcmp(argv[1], "-o") == 0) {
        out = argv[2];
        argv += 2;
        argc -= 2;
    }
    if (argc < 2) {
        fprintf(stderr, "usage: wbr-bench-measure [-o FILE] PROGRAM [ARGUMENT...]\n");
        return 2;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out, O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    pid_t child = 0;
    const double start = now();
    const int spawned = posix_spawn(&child, argv[1], &actions, NULL, argv + 1, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        fprintf(stderr, "wbr-bench-measure: cannot start %s: %s\n", argv[1], strerror(spawned));
        return 1;
    }
    int status = 0;
    struct rusage usage;
    memset(&usage, 0, sizeof usage);
    pid_t waited;
    do {
        waited = wait4(child, &status, 0, &usage);
    } while (waited == -1 && errno == EINTR);
    if (waited != child) {
        fprintf(stderr, "wbr-bench-measure: wait failed: %s\n", strerror(errno));
        return 1;
    }
    printf("%d %.9f %ld\n", status, now() - start, usage.ru_maxrss);
    return 0;
}
