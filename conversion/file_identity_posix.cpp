// POSIX: a file is its device and inode number.
#include "conversion/file_identity.h"

#include <sys/stat.h>
#include <unistd.h>

namespace wbrconv {

namespace {

FileIdentity identityOf(const struct stat &info) {
    return {static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
}

}  // namespace

bool identifyFile(const std::string &path, FileIdentity &identity) {
    struct stat info;
    // stat follows links, so a link and its target give the same identity. On failure identity
    // keeps its old value.
    if (::stat(path.c_str(), &info) != 0) return false;
    identity = identityOf(info);
    return true;
}

bool identifyStandardInput(FileIdentity &identity) {
    struct stat info;
    if (::fstat(STDIN_FILENO, &info) != 0 || !S_ISREG(info.st_mode)) return false;
    identity = identityOf(info);
    return true;
}

// Unlike standard input, a pipe or a terminal is accepted here too: it has a device and inode
// number that can be compared like a file's.
bool identifyStandardOutput(FileIdentity &identity) {
    struct stat info;
    if (::fstat(STDOUT_FILENO, &info) != 0) return false;
    identity = identityOf(info);
    return true;
}

}  // namespace wbrconv
