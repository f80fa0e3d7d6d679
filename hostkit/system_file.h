// Files as the platform has them: what a path names, and a regular file
// opened for reading at offsets. POSIX systems through open and pread,
// Windows through CreateFile, SetFilePointer and ReadFile.
#ifndef HOSTKIT_SYSTEM_FILE_H
#define HOSTKIT_SYSTEM_FILE_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace hostkit {

enum class FileKind { Unknown, Regular, Directory, Other };

// What `path` names, following links; Unknown with the system's reason in
// *error when it cannot be looked at (a missing file: "No such file or
// directory"). *size (when given) gets a regular file's size.
FileKind fileKindAt(const std::string &path, uint64_t *size, std::string *error);

// A regular file open for reading.
class SystemFile {
public:
    // The file, or an object that is not open() with the reason in *error:
    // the system's text for a missing or unreadable file, "Is a directory",
    // "not a regular file", "File too large" beyond `largest` bytes.
    static SystemFile openForReading(const std::string &path, uint64_t largest, std::string *error);

    SystemFile() = default;
    SystemFile(SystemFile &&other) noexcept : handle_(other.handle_), size_(other.size_) {
        other.handle_ = kClosed;
    }
    SystemFile &operator=(SystemFile &&other) noexcept;
    SystemFile(const SystemFile &) = delete;
    SystemFile &operator=(const SystemFile &) = delete;
    ~SystemFile();

    bool isOpen() const { return handle_ != kClosed; }
    uint64_t size() const { return size_; }
    // One read of up to count bytes at offset: the bytes delivered (0 at the
    // end of the file), or -1 with the system's error code in *error.
    long readAt(uint64_t offset, void *out, std::size_t count, int *error);
    // The system's words for an error code of readAt.
    static std::string errorText(int error);

private:
    static constexpr intptr_t kClosed = -1;
    intptr_t handle_ = kClosed;  // a descriptor, or a Windows HANDLE
    uint64_t size_ = 0;
};

}  // namespace hostkit

#endif
