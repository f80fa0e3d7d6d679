// Output files on Windows: the temporary file beside the target is written
// through a C runtime descriptor, flushed to the disk and moved over the
// target with MoveFileEx(MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH).
// Devices (NUL, CON, COM1, \\.\...) are written in place.
#include "conversion/atomic_output.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstring>

#include "conversion/descriptor_io.h"
#include "conversion/utf8_path.h"
#include "hostkit/windows_text.h"

namespace wbrconv {

namespace {

constexpr std::size_t kFlushBytes = 1 << 16;
constexpr int kStdout = 1;

// The temporary file being written, so that Ctrl+C or a closing console does
// not leave it behind. One output file is written at a time. The file is
// opened with FILE_SHARE_DELETE, so the deletion takes effect once the
// process's handles close.
wchar_t pendingTemp[MAX_PATH * 2];
volatile LONG pendingSet = 0;

// The system calls this on a thread of its own, so it uses only the two globals, not the
// AtomicFile, which the writing thread may be changing.
BOOL WINAPI removePending(DWORD) {
    if (pendingSet) DeleteFileW(pendingTemp);
    return FALSE;  // and end as without this handler
}

void watchTemp(const std::wstring &path) {
    static bool handlerInstalled = false;
    if (!handlerInstalled) {
        SetConsoleCtrlHandler(&removePending, TRUE);
        handlerInstalled = true;
    }
    // The flag goes down before the buffer changes and up again once the whole path and its NUL
    // are in place. The buffer holds 520 characters, so a path of 520 or more leaves no room for
    // the NUL and stays unwatched.
    InterlockedExchange(&pendingSet, 0);
    if (path.size() >= sizeof pendingTemp / sizeof pendingTemp[0]) return;
    std::memcpy(pendingTemp, path.c_str(), (path.size() + 1) * sizeof(wchar_t));
    InterlockedExchange(&pendingSet, 1);
}

void unwatchTemp() { InterlockedExchange(&pendingSet, 0); }

// Only the ASCII letters of a are folded, so b must be given in lower case already.
bool lowerEquals(const std::string &a, const char *b) {
    if (a.size() != std::strlen(b)) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char c = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] + 32) : a[i];
        if (c != b[i]) return false;
    }
    return true;
}

// The names Windows gives to devices in every folder (NUL, NUL.csv, COM1)
// and the paths of its device namespace.
bool isDeviceName(const std::string &target) {
    if (target.rfind("\\\\.\\", 0) == 0 || target.rfind("//./", 0) == 0) return true;
    std::string name = utf8String(utf8Path(target).filename());
    // The base ends at the first dot, not the last, so "NUL.tar.gz" counts as NUL. Without a dot,
    // find gives npos and the whole name stays.
    std::string base = name.substr(0, name.find('.'));
    while (!base.empty() && (base.back() == ' ' || base.back() == ':')) base.pop_back();
    for (const char *device : {"nul", "con", "prn", "aux", "conin$", "conout$"})
        if (lowerEquals(base, device)) return true;
    // Ports count from 1 to 9: "out/Com3.csv" gives the base "Com3", whose digit passes and whose
    // stem "Com" matches "com". "COM0" and "COM10" are ordinary names here.
    if (base.size() == 4 && base[3] >= '1' && base[3] <= '9') {
        std::string stem = base.substr(0, 3);
        return lowerEquals(stem, "com") || lowerEquals(stem, "lpt");
    }
    return false;
}

// A name for the temporary file that nothing else uses yet.
std::wstring tempCandidate(const std::filesystem::path &folder, unsigned attempt) {
    static unsigned counter = 0;
    // Process, clock, call count and attempt are mixed so that names seldom repeat. That is no
    // guarantee: callers rely on a create or move that fails when the name is taken.
    unsigned value =
        GetCurrentProcessId() * 2654435761u ^ GetTickCount() ^ (++counter << 20) ^ attempt * 40503u;
    wchar_t suffix[16];
    for (int i = 0; i < 6; ++i) {
        // Base 36 digits, lowest first: a value of 37 gives "110000". Six digits hold 36^6, about
        // 2.18 billion values, so the top of the 32-bit value is dropped.
        suffix[i] = L"0123456789abcdefghijklmnopqrstuvwxyz"[value % 36];
        value /= 36;
    }
    suffix[6] = L'\0';
    return (folder / (std::wstring(L".wbr-partial-") + suffix)).wstring();
}

}  // namespace

// Windows has no unnamed files: the temporary file is always named.
void AtomicFile::useNamedFilesOnly(bool) {}

AtomicFile::~AtomicFile() { discard(); }

bool AtomicFile::open(const std::string &target, std::string &error) {
    discard();
    target_ = target;
    error = protectedTargetProblem(target);
    if (!error.empty()) return false;
    destination_ = target;
    std::wstring wideTarget = hostkit::widePath(target);
    DWORD attributes = GetFileAttributesW(wideTarget.c_str());
    // A target that does not exist gives INVALID_FILE_ATTRIBUTES, which has all bits set and would
    // pass for a directory if it were not ruled out first.
    if (attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE))) {
        error = target + ((attributes & FILE_ATTRIBUTE_DIRECTORY) ? ": is a directory"
                                                                  : ": is not a regular file");
        return false;
    }
    // The temporary file lies in the target's own folder so that the later move stays on one
    // volume; without MOVEFILE_COPY_ALLOWED, MoveFileEx fails across volumes. A bare name such as
    // "book.csv" has no parent, hence ".".
    std::filesystem::path folder = utf8Path(target).parent_path();
    if (folder.empty()) folder = ".";
    HANDLE handle = INVALID_HANDLE_VALUE;
    std::wstring candidate;
    DWORD reason = 0;
    for (unsigned attempt = 0; attempt < 100 && handle == INVALID_HANDLE_VALUE; ++attempt) {
        candidate = tempCandidate(folder, attempt);
        // CREATE_NEW checks for the name and creates the file in one step, so a file that already
        // has the name is not overwritten.
        handle = CreateFileW(candidate.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                             nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            reason = GetLastError();
            // Only a taken name is worth another try; a missing folder or denied access would fail
            // again under the next name.
            if (reason != ERROR_FILE_EXISTS && reason != ERROR_ALREADY_EXISTS) break;
        }
    }
    if (handle == INVALID_HANDLE_VALUE) {
        error = "cannot write into " + utf8String(folder) + ": " + hostkit::systemMessage(reason);
        return false;
    }
    // On success the descriptor owns the handle, and _close ends both. On failure the handle must
    // still be closed here and the file deleted. _O_BINARY keeps "\n" from being written as
    // "\r\n".
    int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
    if (fd < 0) {
        CloseHandle(handle);
        DeleteFileW(candidate.c_str());
        error = "cannot write into " + utf8String(folder) + ": " + systemReason(errno);
        return false;
    }
    fd_ = fd;
    tempPath_ = hostkit::utf8Text(candidate);
    watchTemp(candidate);
    return true;
}

bool AtomicFile::commit(std::string &error) {
    if (fd_ < 0) {
        error = "cannot write " + target_ + ": not open";
        return false;
    }
    if (!flush(error)) return false;
    // The data reaches the disk before the name does.
    if (_commit(fd_) != 0) {
        error = "cannot write " + target_ + ": " + systemReason(errno);
        return false;
    }
    int fd = fd_;
    // fd_ is given up before _close, so that discard does not close the same number again after a
    // failure, when it may already belong to another file.
    fd_ = -1;
    if (_close(fd) != 0) {
        error = "cannot write " + target_ + ": " + systemReason(errno);
        return false;
    }
    std::wstring from = hostkit::widePath(tempPath_);
    std::wstring to = hostkit::widePath(destination_);
    DWORD attributes = GetFileAttributesW(to.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE))) {
        error = "cannot replace " + target_ + ": it is no longer a regular file";
        return false;
    }
    if (!MoveFileExW(from.c_str(), to.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        error = "cannot replace " + target_ + ": " + hostkit::systemMessage(GetLastError());
        return false;
    }
    // Watching ends only after the move, so that an interruption before it still removes the
    // temporary file. From here the watched name no longer exists.
    unwatchTemp();
    tempPath_.clear();
    return true;
}

void AtomicFile::discard() {
    // The descriptor is closed first so that DeleteFileW need not wait for it to take effect.
    // After a successful commit tempPath_ is empty, and the committed file is left alone.
    if (fd_ >= 0) _close(fd_);
    fd_ = -1;
    if (!tempPath_.empty()) {
        unwatchTemp();
        DeleteFileW(hostkit::widePath(tempPath_).c_str());
        tempPath_.clear();
    }
    buffer_.clear();
}

namespace {

void removeTree(const std::wstring &path) {
    std::error_code ignored;
    std::filesystem::remove_all(std::filesystem::path(path), ignored);
}

}  // namespace

// An existing folder is accepted as the target. Commit replaces it as a whole, so files in it that
// the new folder lacks go away.
bool FreshFolder::open(const std::string &target, std::string &error) {
    discard();
    target_ = target;
    destination_ = target;
    DWORD attributes = GetFileAttributesW(hostkit::widePath(target).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        error = target + ": is not a folder";
        return false;
    }
    std::filesystem::path folder = utf8Path(target).parent_path();
    if (folder.empty()) folder = ".";
    DWORD reason = 0;
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        std::wstring candidate = tempCandidate(folder, attempt);
        if (CreateDirectoryW(candidate.c_str(), nullptr)) {
            fresh_ = hostkit::utf8Text(candidate);
            return true;
        }
        reason = GetLastError();
        if (reason != ERROR_ALREADY_EXISTS && reason != ERROR_FILE_EXISTS) break;
    }
    error = "cannot write into " + utf8String(folder) + ": " + hostkit::systemMessage(reason);
    return false;
}

std::string FreshFolder::pathOf(const std::string &name) const {
    return utf8String(utf8Path(target_) / utf8Path(name));
}

// A taken name sets exists and leaves error alone, so the caller can tell it from a failure. The
// descriptor belongs to the caller, who must close it before commit: the file is shared for
// reading only, so commit could not reopen it for writing.
int FreshFolder::createFile(const std::string &name, bool &exists, std::string &error) {
    exists = false;
    std::wstring path = (utf8Path(fresh_) / utf8Path(name)).wstring();
    HANDLE handle = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        DWORD reason = GetLastError();
        if (reason == ERROR_FILE_EXISTS || reason == ERROR_ALREADY_EXISTS)
            exists = true;
        else
            error = "cannot write " + pathOf(name) + ": " + hostkit::systemMessage(reason);
        return -1;
    }
    int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
    if (fd < 0) {
        CloseHandle(handle);
        error = "cannot write " + pathOf(name) + ": " + systemReason(errno);
        return fd;
    }
    created_.push_back(hostkit::utf8Text(path));
    return fd;
}

bool FreshFolder::commit(std::string &error) {
    if (fresh_.empty()) {
        error = "cannot write " + target_ + ": not open";
        return false;
    }
    // The data reaches the disk before the folder takes the target's name.
    for (const std::string &file : created_) {
        // Nothing is written through this handle, but FlushFileBuffers requires write access.
        HANDLE handle = CreateFileW(hostkit::widePath(file).c_str(), GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
        bool flushed = handle != INVALID_HANDLE_VALUE && FlushFileBuffers(handle);
        // Read before CloseHandle, which may set an error of its own.
        DWORD reason = GetLastError();
        if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
        if (!flushed) {
            error = "cannot write " + target_ + ": " + hostkit::systemMessage(reason);
            return false;
        }
    }
    created_.clear();
    std::wstring fresh = hostkit::widePath(fresh_);
    std::wstring destination = hostkit::widePath(destination_);
    if (GetFileAttributesW(destination.c_str()) == INVALID_FILE_ATTRIBUTES) {
        if (!MoveFileExW(fresh.c_str(), destination.c_str(), MOVEFILE_WRITE_THROUGH)) {
            error = "cannot replace " + target_ + ": " + hostkit::systemMessage(GetLastError());
            return false;
        }
        fresh_.clear();
        return true;
    }
    // A folder cannot be moved over another: the old one steps aside first
    // and comes back when the new one cannot take its place.
    std::filesystem::path folder = utf8Path(destination_).parent_path();
    if (folder.empty()) folder = ".";
    // The old folder moves to a sibling name, again on the same volume. The 7 only enters the mix,
    // and there is no second try: a name in use makes the move fail, with both folders still in
    // place.
    std::wstring aside = tempCandidate(folder, 7);
    if (!MoveFileExW(destination.c_str(), aside.c_str(), MOVEFILE_WRITE_THROUGH)) {
        error = "cannot replace " + target_ + ": " + hostkit::systemMessage(GetLastError());
        return false;
    }
    if (!MoveFileExW(fresh.c_str(), destination.c_str(), MOVEFILE_WRITE_THROUGH)) {
        // The message is taken before the old folder moves back, since that call may change the
        // last error. fresh_ stays set, so that discard can still remove the new folder.
        error = "cannot replace " + target_ + ": " + hostkit::systemMessage(GetLastError());
        MoveFileExW(aside.c_str(), destination.c_str(), MOVEFILE_WRITE_THROUGH);
        return false;
    }
    fresh_.clear();
    removeTree(aside);
    return true;
}

void FreshFolder::discard() {
    created_.clear();
    if (fresh_.empty()) return;
    removeTree(hostkit::widePath(fresh_));
    fresh_.clear();
}

Output::~Output() { closeInPlace(); }

bool Output::open(const std::string &target, std::string &error) {
    discard();
    failure_.clear();
    error = protectedTargetProblem(target);
    if (!error.empty()) return false;
    if (target.empty() || target == "-") {
        kind_ = Kind::Stdout;
        name_ = "standard output";
        fd_ = kStdout;
        return true;
    }
    // Devices must be caught before file_.open, which would create a temporary file to be moved
    // onto the device's name.
    if (isDeviceName(target)) return openInPlace(target, error);
    kind_ = Kind::Replaced;
    name_ = target;
    return file_.open(target, error);
}

bool Output::openInPlace(const std::string &target, std::string &error) {
    HANDLE handle =
        CreateFileW(hostkit::widePath(target).c_str(), GENERIC_WRITE,
                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        error = "cannot write " + target + ": " + hostkit::systemMessage(GetLastError());
        return false;
    }
    int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
    if (fd < 0) {
        CloseHandle(handle);
        error = "cannot write " + target + ": " + systemReason(errno);
        return false;
    }
    kind_ = Kind::InPlace;
    name_ = target;
    fd_ = fd;
    return true;
}

void Output::closeInPlace() {
    // Standard output belongs to the process and stays open, and a Replaced target's descriptor is
    // held by file_. fd_ is reset for every kind, so a second call closes nothing.
    if ((kind_ == Kind::InPlace || kind_ == Kind::Created) && fd_ >= 0) closeDescriptor(fd_);
    fd_ = -1;
}

}  // namespace wbrconv

namespace wbrconv {

std::string systemReason(int error) { return std::strerror(error); }

bool writeAll(int fd, std::string_view data, int &error) {
    while (!data.empty()) {
        // _write returns an int, so pieces of at most 2^30 bytes keep its result in range: 3 GiB
        // goes out in three calls or more, as a short write only moves the start of the next
        // piece.
        unsigned piece = data.size() > (1u << 30) ? (1u << 30) : static_cast<unsigned>(data.size());
        int written = ::_write(fd, data.data(), piece);
        if (written < 0) {
            error = errno;
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

int closeDescriptor(int fd) { return ::_close(fd); }

}  // namespace wbrconv
