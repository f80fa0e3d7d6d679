// Workers as child processes of wbr.exe started with CreateProcessW, talking
// over two anonymous pipes each. Anonymous pipes cannot be waited on
// together, so one small thread per worker reads its answers into the
// worker's buffer and wakes wait() through a condition variable.
//
// A child inherits exactly its two pipe ends and a copy of standard error:
// this side's pipe ends are never inheritable, and the handle list of the
// start attributes names the child's. A worker sees the end of its input
// when its pipe is closed, since no other worker holds that pipe's end.
#include "cli/process_pool.h"

#include <process.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "cli/worker_records.h"
#include "hostkit/windows_text.h"

namespace wbrcli {

namespace {

constexpr DWORD kReadPiece = 1 << 16;
// The reader threads hold little on their stacks; a small reservation keeps
// thousands of workers within a 32-bit address space.
constexpr unsigned kReaderStack = 64 << 10;

// This program's file, from the system rather than from the command line.
std::wstring ownProgram() {
    std::wstring path(32768, L'\0');
    DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0 || length >= path.size()) return std::wstring();
    path.resize(length);
    return path;
}

// One argument as CommandLineToArgvW and the C runtime split it again:
// quoted when it holds a blank or a quote, backslashes doubled before a
// quote and before the closing one.
void appendArgument(std::wstring &line, const std::wstring &argument) {
    line.push_back(L' ');
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        line += argument;
        return;
    }
    line.push_back(L'"');
    for (std::size_t i = 0;; ++i) {
        std::size_t backslashes = 0;
        while (i < argument.size() && argument[i] == L'\\') {
            ++backslashes;
            ++i;
        }
        if (i == argument.size()) {
            line.append(backslashes * 2, L'\\');
            break;
        }
        if (argument[i] == L'"')
            line.append(backslashes * 2 + 1, L'\\');
        else
            line.append(backslashes, L'\\');
        line.push_back(argument[i]);
    }
    line.push_back(L'"');
}

std::string endReason(DWORD code) {
    // Exit codes from 0xC0000000 up are the system's status codes of a crash.
    if (code >= 0xC0000000u) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "0x%08lX", static_cast<unsigned long>(code));
        const char *what = code == 0xC0000005u   ? " (access violation)"
                           : code == 0xC00000FDu ? " (stack overflow)"
                           : code == 0xC0000409u ? " (ended by the runtime)"
                                                 : "";
        return std::string("the converting process was stopped by exception ") + hex + what;
    }
    return "the converting process ended with status " + std::to_string(code);
}

std::string startFailure(DWORD code) {
    return "cannot start a converting process: " + hostkit::systemMessage(code);
}

bool writeAll(HANDLE handle, const std::string &data) {
    std::size_t done = 0;
    while (done < data.size()) {
        DWORD piece = static_cast<DWORD>(std::min<std::size_t>(data.size() - done, 1u << 30));
        DWORD put = 0;
        if (!WriteFile(handle, data.data() + done, piece, &put, nullptr) || put == 0) return false;
        done += put;
    }
    return true;
}

// Holds the system's slim lock for a scope (the C++ runtime of this build
// has no std::mutex).
class Guard {
public:
    explicit Guard(SRWLOCK &lock) : lock_(lock) { AcquireSRWLockExclusive(&lock_); }
    ~Guard() { ReleaseSRWLockExclusive(&lock_); }
    Guard(const Guard &) = delete;
    Guard &operator=(const Guard &) = delete;

private:
    SRWLOCK &lock_;
};

// What a worker's reader thread shares with the pool, under the pool's lock
// except for the read buffer, which is the thread's own.
struct Channel {
    SRWLOCK *lock = nullptr;
    CONDITION_VARIABLE *arrived = nullptr;
    HANDLE fromWorker = nullptr;
    std::string received;  // bytes not yet taken as answers
    bool ended = false;    // the worker's output has ended (or could not be kept)
    // A NUL came since the pool last looked: only then can an answer be whole,
    // and looking again over a long answer at every piece would cost its square.
    bool mayBeWhole = false;
    char piece[kReadPiece];
};

unsigned __stdcall readAnswers(void *argument) {
    Channel &channel = *static_cast<Channel *>(argument);
    for (;;) {
        DWORD got = 0;
        // FALSE with ERROR_BROKEN_PIPE once the worker's end is closed.
        if (!ReadFile(channel.fromWorker, channel.piece, kReadPiece, &got, nullptr) || got == 0)
            break;
        Guard guard(*channel.lock);
        try {
            channel.received.append(channel.piece, got);
            if (std::memchr(channel.piece, '\0', got) != nullptr) channel.mayBeWhole = true;
        } catch (const std::bad_alloc &) {
            break;
        }
        WakeAllConditionVariable(channel.arrived);
    }
    Guard guard(*channel.lock);
    channel.ended = true;
    WakeAllConditionVariable(channel.arrived);
    return 0;
}

class WindowsWorkerPool : public WorkerPool {
public:
    WindowsWorkerPool(std::size_t workers, std::size_t answerFields, std::vector<std::string> args)
        : slots_(workers), answerFields_(answerFields) {
        InitializeSRWLock(&lock_);
        InitializeConditionVariable(&arrived_);
        for (const std::string &arg : args) appendArgument(arguments_, hostkit::widePath(arg));
    }

    ~WindowsWorkerPool() override {
        for (Slot &slot : slots_) collect(slot);
    }

    std::size_t size() const override { return slots_.size(); }

    bool start(std::size_t worker, std::string &error) override {
        Slot &slot = slots_[worker];
        // A worker that has ended since its last answer is started again.
        if (slot.process && WaitForSingleObject(slot.process, 0) == WAIT_OBJECT_0) collect(slot);
        return slot.process || launch(slot, error);
    }

    bool started(std::size_t worker) const override { return slots_[worker].process != nullptr; }

    void stop(std::size_t worker) override {
        Slot &slot = slots_[worker];
        if (!slot.process) return;
        TerminateProcess(slot.process, 1);
        collect(slot);
    }

    bool send(std::size_t worker, const std::vector<std::string> &fields,
              std::string &error) override {
        Slot &slot = slots_[worker];
        // A worker that has ended since its last answer is started again.
        if (slot.process && WaitForSingleObject(slot.process, 0) == WAIT_OBJECT_0) collect(slot);
        if (!slot.process && !launch(slot, error)) return false;
        if (!writeAll(slot.toWorker, encodeRecord(fields))) {
            error = "cannot hand the workbook to a converting process: " +
                    hostkit::systemMessage(GetLastError());
            collect(slot);
            return false;
        }
        slot.busy = true;
        return true;
    }

    bool wait(int timeoutMs, Answer &answer) override {
        ULONGLONG deadline =
            GetTickCount64() + static_cast<ULONGLONG>(timeoutMs < 0 ? 0 : timeoutMs);
        Found found = Found::Nothing;
        {
            Guard guard(lock_);
            for (;;) {
                found = take(answer);
                if (found != Found::Nothing) break;
                DWORD left = INFINITE;
                if (timeoutMs >= 0) {
                    ULONGLONG now = GetTickCount64();
                    left = now < deadline ? static_cast<DWORD>(deadline - now) : 0;
                }
                // Time up: a wake-up that comes with it is taken next time.
                if (left == 0 || !SleepConditionVariableSRW(&arrived_, &lock_, left, 0)) break;
            }
        }
        if (found == Found::Ended) answer.reason = collect(slots_[answer.worker]);
        return found == Found::Answer || found == Found::Ended;
    }

private:
    struct Slot {
        HANDLE process = nullptr;
        HANDLE toWorker = nullptr;
        HANDLE reader = nullptr;  // the thread that reads the worker's output
        std::unique_ptr<Channel> channel;
        bool busy = false;
    };

    enum class Found { Nothing, NoneOutstanding, Answer, Ended };

    // Under the lock: the first answer complete, or the first worker whose
    // output ended before it answered (answer.ended set; collect it then).
    Found take(Answer &answer) {
        bool outstanding = false;
        for (std::size_t i = 0; i < slots_.size(); ++i) {
            Slot &slot = slots_[i];
            if (!slot.busy) continue;
            outstanding = true;
            answer = Answer();
            answer.worker = i;
            if (slot.channel->mayBeWhole) {
                if (takeRecord(slot.channel->received, answerFields_, answer.fields)) {
                    slot.busy = false;
                    return Found::Answer;
                }
                slot.channel->mayBeWhole = false;
            }
            if (slot.channel->ended) {
                answer.ended = true;
                return Found::Ended;
            }
        }
        return outstanding ? Found::Nothing : Found::NoneOutstanding;
    }

    bool launch(Slot &slot, std::string &error) {
        std::wstring program = ownProgram();
        if (program.empty()) {
            error = startFailure(GetLastError());
            return false;
        }
        HANDLE childInput = nullptr, toWorker = nullptr, fromWorker = nullptr,
               childOutput = nullptr;
        if (!CreatePipe(&childInput, &toWorker, nullptr, 0)) {
            error = startFailure(GetLastError());
            return false;
        }
        if (!CreatePipe(&fromWorker, &childOutput, nullptr, 0)) {
            error = startFailure(GetLastError());
            CloseHandle(childInput);
            CloseHandle(toWorker);
            return false;
        }
        HANDLE childError = inheritableStandardError();
        PROCESS_INFORMATION process{};
        DWORD failure = ERROR_SUCCESS;
        if (!SetHandleInformation(childInput, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT) ||
            !SetHandleInformation(childOutput, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT)) {
            failure = GetLastError();
        } else {
            failure = createWorker(program, childInput, childOutput, childError, process);
            // Consoles whose handles cannot be listed: the worker without
            // standard error.
            if (failure != ERROR_SUCCESS && childError)
                failure = createWorker(program, childInput, childOutput, nullptr, process);
        }
        CloseHandle(childInput);
        CloseHandle(childOutput);
        if (childError) CloseHandle(childError);
        if (failure != ERROR_SUCCESS) {
            error = startFailure(failure);
            CloseHandle(toWorker);
            CloseHandle(fromWorker);
            return false;
        }
        CloseHandle(process.hThread);

        auto channel = std::make_unique<Channel>();
        channel->lock = &lock_;
        channel->arrived = &arrived_;
        channel->fromWorker = fromWorker;
        uintptr_t reader = _beginthreadex(nullptr, kReaderStack, &readAnswers, channel.get(),
                                          STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
        if (reader == 0) {
            error = "cannot start a converting process: no thread to read its answers";
            CloseHandle(toWorker);  // the worker ends at the end of its input
            WaitForSingleObject(process.hProcess, INFINITE);
            CloseHandle(process.hProcess);
            CloseHandle(fromWorker);
            return false;
        }
        slot.process = process.hProcess;
        slot.toWorker = toWorker;
        slot.reader = reinterpret_cast<HANDLE>(reader);
        slot.channel = std::move(channel);
        return true;
    }

    // Starts wbr.exe with the pipes as its standard input and output; the
    // system's error code, ERROR_SUCCESS when it runs.
    DWORD createWorker(const std::wstring &program, HANDLE input, HANDLE output, HANDLE errors,
                       PROCESS_INFORMATION &process) {
        HANDLE inherited[3] = {input, output, errors};
        DWORD inheritedCount = errors ? 3 : 2;
        SIZE_T size = 0;
        InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
        std::vector<char> storage(size);
        auto *attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage.data());
        if (!InitializeProcThreadAttributeList(attributes, 1, 0, &size)) return GetLastError();
        DWORD failure = ERROR_SUCCESS;
        if (!UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited,
                                       inheritedCount * sizeof(HANDLE), nullptr, nullptr)) {
            failure = GetLastError();
        } else {
            STARTUPINFOEXW info{};
            info.StartupInfo.cb = sizeof info;
            info.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
            info.StartupInfo.hStdInput = input;
            info.StartupInfo.hStdOutput = output;
            info.StartupInfo.hStdError = errors;
            info.lpAttributeList = attributes;
            std::wstring line = L"\"" + program + L"\"" + arguments_;
            // Workers share this program's console; without one they get
            // none rather than a window each.
            DWORD flags =
                EXTENDED_STARTUPINFO_PRESENT | (GetConsoleWindow() ? 0 : CREATE_NO_WINDOW);
            if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, flags,
                                nullptr, nullptr, &info.StartupInfo, &process))
                failure = GetLastError();
        }
        DeleteProcThreadAttributeList(attributes);
        return failure;
    }

    // An inheritable copy of this process's standard error, or null.
    static HANDLE inheritableStandardError() {
        HANDLE errors = GetStdHandle(STD_ERROR_HANDLE);
        HANDLE copy = nullptr;
        if (!errors || errors == INVALID_HANDLE_VALUE ||
            !DuplicateHandle(GetCurrentProcess(), errors, GetCurrentProcess(), &copy, 0, TRUE,
                             DUPLICATE_SAME_ACCESS))
            return nullptr;
        return copy;
    }

    // Closes the worker's input, which ends a waiting worker, waits for it
    // and for its reader; how it ended.
    std::string collect(Slot &slot) {
        if (!slot.process) return {};
        CloseHandle(slot.toWorker);
        WaitForSingleObject(slot.process, INFINITE);
        // Its output closed with it; should a read still hang, cancel it.
        if (WaitForSingleObject(slot.reader, 5000) == WAIT_TIMEOUT) {
            CancelSynchronousIo(slot.reader);
            WaitForSingleObject(slot.reader, INFINITE);
        }
        CloseHandle(slot.reader);
        CloseHandle(slot.channel->fromWorker);
        DWORD code = 0;
        if (!GetExitCodeProcess(slot.process, &code)) code = GetLastError();
        CloseHandle(slot.process);
        slot = Slot();
        return endReason(code);
    }

    SRWLOCK lock_;
    CONDITION_VARIABLE arrived_;
    std::vector<Slot> slots_;
    std::size_t answerFields_;
    std::wstring arguments_;  // what follows the program on each command line
};

std::string pendingInput;

}  // namespace

std::unique_ptr<WorkerPool> WorkerPool::create(std::size_t workers, std::size_t answerFields,
                                               std::vector<std::string> args) {
    return std::make_unique<WindowsWorkerPool>(workers, answerFields, std::move(args));
}

bool readRequest(std::size_t fields, std::vector<std::string> &request) {
    // The handle itself: bytes as they come, never the runtime's text mode.
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    for (;;) {
        if (takeRecord(pendingInput, fields, request)) return true;
        char piece[kReadPiece];
        DWORD got = 0;
        if (!ReadFile(input, piece, sizeof piece, &got, nullptr) || got == 0) return false;
        pendingInput.append(piece, got);
    }
}

bool writeAnswer(const std::vector<std::string> &fields) {
    return writeAll(GetStdHandle(STD_OUTPUT_HANDLE), encodeRecord(fields));
}

std::size_t availableProcessors() {
    DWORD_PTR process = 0, system = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0) {
        std::size_t count = 0;
        for (; process; process &= process - 1) ++count;
        return count;
    }
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwNumberOfProcessors > 0 ? info.dwNumberOfProcessors : 1;
}

}  // namespace wbrcli
