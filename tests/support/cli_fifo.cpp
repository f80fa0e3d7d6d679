#include "support/cli_fifo.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace clitest {

namespace {

constexpr auto kLongestWait = std::chrono::seconds(20);

}  // namespace

FifoReader::FifoReader(const std::string &path) {
    if (mkfifo(path.c_str(), 0600) != 0) return;
    // Without O_NONBLOCK the open would wait for the writer; with it the read
    // end is there before the writer comes, so the writer's open does not wait.
    fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ >= 0) reader_ = std::thread([this] { drain(); });
}

FifoReader::~FifoReader() {
    stop_ = true;
    if (reader_.joinable()) reader_.join();
    if (fd_ >= 0) ::close(fd_);
}

void FifoReader::drain() {
    const auto deadline = std::chrono::steady_clock::now() + kLongestWait;
    while (!stop_) {
        if (std::chrono::steady_clock::now() > deadline) {
            timedOut_ = true;
            return;
        }
        // Until a writer has opened the FIFO, Linux reports neither data nor
        // a hang-up; after the last writer closes it, a read returns 0.
        pollfd watched = {fd_, POLLIN, 0};
        if (poll(&watched, 1, 50) <= 0) continue;
        char buffer[65536];
        ssize_t got = ::read(fd_, buffer, sizeof buffer);
        if (got > 0)
            received_.append(buffer, static_cast<std::size_t>(got));
        else if (got == 0)
            return;
        else if (errno != EAGAIN && errno != EINTR)
            return;
    }
}

std::string FifoReader::finish() {
    if (reader_.joinable()) reader_.join();
    return received_;
}

}  // namespace clitest
