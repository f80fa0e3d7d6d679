// Windows: a file is its volume's serial number and its file index, read
// from a handle opened for attributes only (folders too), links followed.
#include "conversion/file_identity.h"

#include <windows.h>

#include "hostkit/windows_text.h"

namespace wbrconv {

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
    HANDLE handle = CreateFileW(hostkit::widePath(path).c_str(), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    bool known = identityOf(handle, identity);
    CloseHandle(handle);
    return known;
}

bool identifyStandardInput(FileIdentity &identity) {
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    if (!input || input == INVALID_HANDLE_VALUE || GetFileType(input) != FILE_TYPE_DISK)
        return false;
    return identityOf(input, identity);
}

bool identifyStandardOutput(FileIdentity &identity) {
    // A console or a pipe has no file index: it is no workbook.
    HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    if (!output || output == INVALID_HANDLE_VALUE || GetFileType(output) != FILE_TYPE_DISK)
        return false;
    if (identityOf(output, identity)) return true;
    // A redirection opened for writing only may not read attributes: the
    // same file opened again for them.
    HANDLE again = ReOpenFile(output, FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, 0);
    if (again == INVALID_HANDLE_VALUE) return false;
    bool known = identityOf(again, identity);
    CloseHandle(again);
    return known;
}

}  // namespace wbrconv
