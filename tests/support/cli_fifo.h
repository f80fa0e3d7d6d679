// A FIFO in a test folder and a thread that reads it, so that wbr can open
// it for writing the usual blocking way and write more than a pipe holds.
#ifndef TESTS_SUPPORT_CLI_FIFO_H
#define TESTS_SUPPORT_CLI_FIFO_H

#include <atomic>
#include <string>
#include <thread>

namespace clitest {

class FifoReader {
public:
    // Makes the FIFO at path and starts reading it. ok() is false when the
    // FIFO could not be made or opened.
    explicit FifoReader(const std::string &path);
    ~FifoReader();
    FifoReader(const FifoReader &) = delete;
    FifoReader &operator=(const FifoReader &) = delete;

    bool ok() const { return fd_ >= 0; }
    // Waits until the writer has closed the FIFO, at most a few seconds, and
    // returns what arrived. timedOut() tells whether the writer never closed.
    std::string finish();
    bool timedOut() const { return timedOut_; }

private:
    void drain();

    int fd_ = -1;
    std::string received_;
    std::atomic<bool> stop_{false};
    bool timedOut_ = false;
    std::thread reader_;
};

}  // namespace clitest

#endif
