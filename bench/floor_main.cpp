// wbr-bench-floor FILE: the benchmark's floor as a program of its own, so
// that it is started, timed and measured exactly as wbr is. Reads the file,
// walks its records and writes every cell's value to standard output.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

#include "bench/floor_walk.h"

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: wbr-bench-floor FILE\n");
        return 2;
    }
    int fd = open(argv[1], O_RDONLY | O_CLOEXEC);
    struct stat info;
    if (fd < 0 || fstat(fd, &info) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    std::vector<uint8_t> bytes(static_cast<std::size_t>(info.st_size));
    std::size_t got = 0;
    while (got < bytes.size()) {
        ssize_t n = read(fd, bytes.data() + got, bytes.size() - got);
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    close(fd);
    bool failed = false;
    bench::floorWalk(bytes.data(), got, [&](std::string_view piece) {
        if (!failed &&
            write(STDOUT_FILENO, piece.data(), piece.size()) != static_cast<ssize_t>(piece.size()))
            failed = true;
    });
    return failed ? 1 : 0;
}
