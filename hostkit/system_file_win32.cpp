/*
 * Opens disk files through the Win32 API and reads them at given offsets. openForReading turns
 * away folders, non-disk handles and files over the limit; only a handle that passes is stored in
 * the SystemFile, which then owns it and closes it when destroyed or assigned over. readAt reports
 * failure as a raw system code, which errorText turns into words.
 */
#include "hostkit/system_file.h"

#include <windows.h>

#include "hostkit/windows_text.h"

namespace hostkit {

namespace {

std::string reasonOf(DWORD code) { return systemMessage(code); }

HANDLE handleOf(intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

}  // namespace

FileKind fileKindAt(const std::string &path, uint64_t *size, std::string *error) {
    WIN32_FILE_ATTRIBUTE_DATA info;
    if (!GetFileAttributesExW(widePath(path).c_str(), GetFileExInfoStandard, &info)) {
        if (error) *error = reasonOf(GetLastError());
        return FileKind::Unknown;
    }
    // Joins the two 32-bit halves: high 1 and low 5 give 4294967301 bytes.
    if (size) *size = (uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return FileKind::Directory;
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) return FileKind::Other;
    return FileKind::Regular;
}

SystemFile SystemFile::openForReading(const std::string &path, uint64_t largest,
                                      std::string *error) {
    SystemFile file;
    std::wstring wide = widePath(path);
    // Windows refuses to open a folder as a file with "access denied".
    DWORD attributes = GetFileAttributesW(wide.c_str());
    // The invalid value has every bit set, so without the first test a missing file would pass for
    // a folder. A failed lookup goes on to CreateFileW, whose error supplies the reason.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        if (error) *error = "Is a directory";
        return file;
    }
    HANDLE handle = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        if (error) *error = reasonOf(GetLastError());
        return file;
    }
    LARGE_INTEGER size;
    const char *refusal = nullptr;
    if (GetFileType(handle) != FILE_TYPE_DISK)
        refusal = "not a regular file";
    else if (!GetFileSizeEx(handle, &size)) {
        // The error is fetched before CloseHandle, which could replace it.
        if (error) *error = reasonOf(GetLastError());
        CloseHandle(handle);
        return file;
    } else if (static_cast<uint64_t>(size.QuadPart) > largest)
        refusal = "File too large";
    if (refusal) {
        if (error) *error = refusal;
        CloseHandle(handle);
        return file;
    }
    file.handle_ = reinterpret_cast<intptr_t>(handle);
    file.size_ = static_cast<uint64_t>(size.QuadPart);
    return file;
}

SystemFile &SystemFile::operator=(SystemFile &&other) noexcept {
    if (this != &other) {
        if (isOpen()) CloseHandle(handleOf(handle_));
        handle_ = other.handle_;
        size_ = other.size_;
        // Leaves the source closed, so its destructor does not close the handle that now belongs
        // here.
        other.handle_ = kClosed;
    }
    return *this;
}

SystemFile::~SystemFile() {
    if (isOpen()) CloseHandle(handleOf(handle_));
}

long SystemFile::readAt(uint64_t offset, void *out, std::size_t count, int *error) {
    LARGE_INTEGER position;
    position.QuadPart = static_cast<LONGLONG>(offset);
    // The position belongs to the handle, so this step and the ReadFile below must not be
    // interleaved with another call on the same object.
    if (!SetFilePointerEx(handleOf(handle_), position, nullptr, FILE_BEGIN)) {
        *error = static_cast<int>(GetLastError());
        return -1;
    }
    // Caps one read at 1 GiB, which fits both a DWORD and the 32-bit long returned; a larger
    // request comes back short.
    DWORD wanted = count > 0x40000000 ? 0x40000000 : static_cast<DWORD>(count);
    DWORD got = 0;
    if (!ReadFile(handleOf(handle_), out, wanted, &got, nullptr)) {
        DWORD code = GetLastError();
        // Reading at the end is reported as 0 bytes, not as a failure.
        if (code == ERROR_HANDLE_EOF) return 0;
        *error = static_cast<int>(code);
        return -1;
    }
    return static_cast<long>(got);
}

std::string SystemFile::errorText(int error) { return reasonOf(static_cast<DWORD>(error)); }

}  // namespace hostkit
