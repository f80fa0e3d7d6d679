// Windows: a file is its volume's serial number and its file index.
#include "cli/file_identity.h"

#include <windows.h>

#include "hostkit/windows_text.h"

namespace wbrcli {

namespace {

bool identityOf(HANDLE handle, FileIdentity &identity) {
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(handle, &info)) return false;
    identity = {info.dwVolumeSerialNumber,
                (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
    return true;
}

}  // namespace

bool identifyFile(const std::string &path, FileIdentity &identity) {
    // No access rights are asked for: only the file's identity is read, and
    // links are followed to the file they lead to.
    HANDLE handle = CreateFileW(hostkit::widePath(path).c_str(), 0,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    const bool known = identityOf(handle, identity);
    CloseHandle(handle);
    return known;
}

bool identifyStandardOutput(FileIdentity &identity) {
    HANDLE handle = GetStdHandle(STD_OUTPUT_HANDLE);
    if (handle == INVALID_HANDLE_VALUE || handle == nullptr) return false;
    return GetFileType(handle) == FILE_TYPE_DISK && identityOf(handle, identity);
}

}  // namespace wbrcli
