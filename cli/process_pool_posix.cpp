// Workers as child processes started with posix_spawn on /proc/self/exe,
// talking over two pipes each.
#include "cli/process_pool.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "cli/worker_records.h"

extern char **environ;

namespace wbrcli {

namespace {

// Upper bound of a single read, not of a message: a longer record arrives in several pieces and is
// put together in a buffer.
constexpr std::size_t kReadPiece = 1 << 16;

// Writes all of data, or returns false with errno left by write(). A pipe may take only part of a
// large record, so the loop goes on from the first byte not yet written. A result of 0 counts as
// failure, so the loop cannot spin without progress.
bool writeAll(int fd, const std::string &data) {
    std::size_t done = 0;
    while (done < data.size()) {
        ssize_t put = ::write(fd, data.data() + done, data.size() - done);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        done += static_cast<std::size_t>(put);
    }
    return true;
}

// Takes the raw status from waitpid(), which must be decoded by the macros: on Linux an exit with
// status 1 arrives as 256. A signal death has no exit status, hence the separate branch.
std::string endReason(int status) {
    if (WIFSIGNALED(status))
        return std::string("the converting process was stopped by signal ") +
               std::to_string(WTERMSIG(status)) + " (" + strsignal(WTERMSIG(status)) + ")";
    if (WIFEXITED(status))
        return "the converting process ended with status " + std::to_string(WEXITSTATUS(status));
    return "the converting process ended";
}

// This program's file. Read through the link rather than started as
// /proc/self/exe, so that under a tool such as valgrind, which runs the
// program inside its own executable, the workers are this program too.
const std::string &programPath() {
    // Worked out once, at the first call. readlink() adds no terminating NUL, so the string is
    // built from the returned length.
    static const std::string path = [] {
        char buffer[4096];
        ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
        return length > 0 ? std::string(buffer, static_cast<std::size_t>(length))
                          : std::string("/proc/self/exe");
    }();
    return path;
}

// Each slot moves from empty (pid -1) through launch() to idle, through send() to busy, and back
// to idle when wait() takes its answer. collect() makes it empty again from either state. No lock
// guards the slots, so calls must not overlap.
class PosixWorkerPool : public WorkerPool {
public:
    // Ignoring SIGPIPE applies to the whole process and is inherited by the workers, so on both
    // sides a write to a closed pipe fails with EPIPE instead.
    PosixWorkerPool(std::size_t workers, std::size_t answerFields, std::vector<std::string> args)
        : slots_(workers), answerFields_(answerFields), args_(std::move(args)) {
        // A worker that has ended must not end this process when written to.
        signal(SIGPIPE, SIG_IGN);
    }

    // Waits for the workers one after another without a time limit; a worker still converting
    // delays the end of the pool.
    ~PosixWorkerPool() override {
        for (Slot &slot : slots_) collect(slot);
    }

    std::size_t size() const override { return slots_.size(); }

    bool start(std::size_t worker, std::string &error) override {
        Slot &slot = slots_[worker];
        return slot.pid >= 0 || launch(slot, error);
    }

    bool started(std::size_t worker) const override { return slots_[worker].pid >= 0; }

    // Killing first keeps the wait in collect() short, even in the middle of a conversion. The
    // slot is empty afterwards, so the next send() starts a new worker.
    void stop(std::size_t worker) override {
        Slot &slot = slots_[worker];
        if (slot.pid < 0) return;
        ::kill(slot.pid, SIGKILL);
        collect(slot);
    }

    // Starts the worker if its slot is empty. The slot turns busy only once the whole record is
    // written, and only busy slots are polled by wait(). The write blocks while the pipe is full.
    bool send(std::size_t worker, const std::vector<std::string> &fields,
              std::string &error) override {
        Slot &slot = slots_[worker];
        if (slot.pid < 0 && !launch(slot, error)) return false;
        if (!writeAll(slot.toWorker, encodeRecord(fields))) {
            // The message is built before collect(), whose close() and waitpid() may change errno.
            error = std::string("cannot hand the workbook to a converting process: ") +
                    std::strerror(errno);
            collect(slot);
            return false;
        }
        slot.busy = true;
        return true;
    }

    // True means answer holds a complete answer or reports an ended worker. False does not prove
    // that the time is up: it also follows when only part of an answer came.
    bool wait(int timeoutMs, Answer &answer) override {
        // Idle slots are skipped, so positions differ from worker numbers: with workers 0 and 2
        // busy, fds[1] belongs to owners[1], which is 2.
        std::vector<pollfd> fds;
        std::vector<std::size_t> owners;
        for (std::size_t i = 0; i < slots_.size(); ++i) {
            if (!slots_[i].busy) continue;
            fds.push_back({slots_[i].fromWorker, POLLIN, 0});
            owners.push_back(i);
        }
        // Without this, poll() on an empty set would sleep for the whole timeout, or forever if it
        // is negative.
        if (fds.empty()) return false;
        int ready = poll(fds.data(), fds.size(), timeoutMs);
        if (ready <= 0) return false;
        for (std::size_t k = 0; k < fds.size(); ++k) {
            // A worker that closed its output may raise POLLHUP without POLLIN; the read below
            // then returns 0 and shows the end.
            if (!(fds[k].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            Slot &slot = slots_[owners[k]];
            char piece[kReadPiece];
            ssize_t got;
            do {
                got = ::read(slot.fromWorker, piece, sizeof piece);
            } while (got < 0 && errno == EINTR);
            answer = Answer();
            answer.worker = owners[k];
            if (got > 0) {
                slot.received.append(piece, static_cast<std::size_t>(got));
                // An answer ends with a NUL: a piece without one cannot complete it, and
                // looking again over a long answer at every piece would cost its square.
                if (std::memchr(piece, '\0', static_cast<std::size_t>(got)) == nullptr) continue;
                if (!takeRecord(slot.received, answerFields_, answer.fields)) continue;
                slot.busy = false;
                return true;
            }
            // End of output or a read error while an answer was due. collect() empties the slot,
            // so the worker is not polled again.
            answer.ended = true;
            answer.reason = collect(slot);
            return true;
        }
        return false;
    }

private:
    // pid >= 0 marks a started worker whose two descriptors are open; received keeps the bytes of
    // an unfinished answer between calls of wait().
    struct Slot {
        pid_t pid = -1;
        int toWorker = -1;
        int fromWorker = -1;
        bool busy = false;
        std::string received;
    };

    // The pipes are named from the worker's side: it reads in[0] and writes out[1], while the pool
    // keeps in[1] and out[0]. The slot is filled only on success.
    bool launch(Slot &slot, std::string &error) {
        int in[2], out[2];
        // Without close-on-exec, later workers would inherit in[1] of this one, and closing it
        // here would no longer end this worker's input.
        if (pipe2(in, O_CLOEXEC) != 0) {
            error = std::string("cannot start a converting process: ") + std::strerror(errno);
            return false;
        }
        if (pipe2(out, O_CLOEXEC) != 0) {
            error = std::string("cannot start a converting process: ") + std::strerror(errno);
            ::close(in[0]);
            ::close(in[1]);
            return false;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The copies made by dup2 do not carry close-on-exec, so they stay open in the started
        // program.
        posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        const std::string &self = programPath();
        std::vector<std::string> strings = {"wbr"};
        strings.insert(strings.end(), args_.begin(), args_.end());
        // Holds pointers into strings, which must stay unchanged until the spawn.
        std::vector<char *> argv;
        for (std::string &arg : strings) argv.push_back(arg.data());
        argv.push_back(nullptr);
        pid_t pid = -1;
        // posix_spawn() returns the error number instead of setting errno. The worker's ends are
        // closed here afterwards, or its end of output would never show.
        int failed = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        if (failed != 0) {
            error = std::string("cannot start a converting process: ") + std::strerror(failed);
            ::close(in[1]);
            ::close(out[0]);
            return false;
        }
        slot.pid = pid;
        slot.toWorker = in[1];
        slot.fromWorker = out[0];
        slot.received.clear();
        return true;
    }

    // Closes the pipes, which ends a waiting worker, and collects it; how it
    // ended.
    static std::string collect(Slot &slot) {
        // The pipes must be closed before waitpid(): an idle worker ends only when its input does,
        // so the other order would wait forever.
        if (slot.pid < 0) return {};
        if (slot.toWorker >= 0) ::close(slot.toWorker);
        if (slot.fromWorker >= 0) ::close(slot.fromWorker);
        int status = 0;
        pid_t waited;
        do {
            waited = waitpid(slot.pid, &status, 0);
        } while (waited < 0 && errno == EINTR);
        slot = Slot();
        return endReason(status);
    }

    std::vector<Slot> slots_;
    std::size_t answerFields_;
    std::vector<std::string> args_;
};

// Bytes read beyond one request stay here for the next call of readRequest().
std::string pendingInput;

}  // namespace

std::unique_ptr<WorkerPool> WorkerPool::create(std::size_t workers, std::size_t answerFields,
                                               std::vector<std::string> args) {
    return std::make_unique<PosixWorkerPool>(workers, answerFields, std::move(args));
}

// Looks at the kept bytes before reading, since one read may bring more than one request. False
// means end of input or a read error, even if part of a request is pending.
bool readRequest(std::size_t fields, std::vector<std::string> &request) {
    for (;;) {
        if (takeRecord(pendingInput, fields, request)) return true;
        char piece[kReadPiece];
        ssize_t got = ::read(STDIN_FILENO, piece, sizeof piece);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        pendingInput.append(piece, static_cast<std::size_t>(got));
    }
}

// Standard output carries the records, so anything else a worker prints there would mix into its
// answer.
bool writeAnswer(const std::vector<std::string> &fields) {
    return writeAll(STDOUT_FILENO, encodeRecord(fields));
}

// Counts the processors this process may run on: 2 when it is bound to 2 of 8. The fallback may
// report 0 for unknown, which becomes 1.
std::size_t availableProcessors() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        int count = CPU_COUNT(&set);
        if (count > 0) return static_cast<std::size_t>(count);
    }
    unsigned hardware = std::thread::hardware_concurrency();
    return hardware > 0 ? hardware : 1;
}

}  // namespace wbrcli
