// Worker processes of this program for the batch converter. The reader
// module keeps module-wide state and serves one sheet at a time per process,
// so parallel conversion runs in processes, never in threads of one.
//
// A worker is this program started with the given arguments. It reads
// requests from its standard input and writes one answer per request to its
// standard output; both are records of NUL-terminated fields (paths hold no
// NUL). One request is outstanding per worker at a time. The platform's
// process handling lives behind this interface (process_pool_posix.cpp).
#ifndef WBR_CLI_PROCESS_POOL_H
#define WBR_CLI_PROCESS_POOL_H

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace wbrcli {

class WorkerPool {
public:
    struct Answer {
        std::size_t worker = 0;
        bool ended = false;  // the worker ended before answering; reason says how
        std::string reason;
        std::vector<std::string> fields;
    };

    // workers slots, each started when first sent a request; answerFields:
    // how many fields make one answer. args: what follows the program's path.
    static std::unique_ptr<WorkerPool> create(std::size_t workers, std::size_t answerFields,
                                              std::vector<std::string> args);
    virtual ~WorkerPool() = default;

    virtual std::size_t size() const = 0;
    // Starts the worker unless it is running; false with a message when it
    // cannot be (as past the limit of open files).
    virtual bool start(std::size_t worker, std::string &error) = 0;
    // The worker is running (started and not known to have ended).
    virtual bool started(std::size_t worker) const = 0;
    // Ends the worker at once, an outstanding request unanswered; the next
    // send starts it again.
    virtual void stop(std::size_t worker) = 0;
    // Hands a request to a worker that has none outstanding, starting it (or
    // starting it again after it ended). False with a message when the
    // worker cannot be started or written to.
    virtual bool send(std::size_t worker, const std::vector<std::string> &fields,
                      std::string &error) = 0;
    // Waits up to timeoutMs (-1: without limit) for an answer of a worker
    // with a request outstanding; false when none arrived in that time or
    // none is outstanding.
    virtual bool wait(int timeoutMs, Answer &answer) = 0;
};

// The serving side, in the worker: the next request from standard input, or
// false at its end.
bool readRequest(std::size_t fields, std::vector<std::string> &request);
// Writes an answer to standard output; false when that fails.
bool writeAnswer(const std::vector<std::string> &fields);

// The number of processors this process may run on.
std::size_t availableProcessors();

}  // namespace wbrcli

#endif
