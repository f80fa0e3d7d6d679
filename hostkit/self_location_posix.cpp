// The POSIX form: the program through /proc/self/exe, a library through
// dladdr.
#include "hostkit/self_location.h"

#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

namespace hostkit {

namespace {

std::string folderOf(const std::string &file) {
    std::size_t slash = file.rfind('/');
    if (slash == std::string::npos) return std::string();
    return slash == 0 ? std::string("/") : file.substr(0, slash);
}

std::string resolved(const char *path) {
    char buffer[PATH_MAX];
    return realpath(path, buffer) ? std::string(buffer) : std::string();
}

}  // namespace

std::string programDirectory() { return folderOf(resolved("/proc/self/exe")); }

std::string libraryDirectory(const void *address) {
    Dl_info info{};
    if (!dladdr(address, &info) || !info.dli_fname || !info.dli_fname[0]) return programDirectory();
    // The program itself may be named as it was started, without a folder.
    std::string name = info.dli_fname;
    if (name.find('/') == std::string::npos) return programDirectory();
    return folderOf(resolved(name.c_str()));
}

}  // namespace hostkit
