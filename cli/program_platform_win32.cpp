#include "cli/program_platform.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>

#include "conversion/utf8_path.h"
#include "hostkit/windows_text.h"

namespace wbrcli {

using namespace wbrconv;

namespace {

// The folder of wbr.exe, from the system rather than from argv[0].
std::filesystem::path programFolder() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return std::filesystem::path();
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    return std::filesystem::path(path).parent_path();
}

}  // namespace

std::vector<std::string> prepareProgram(int argc, char **argv) {
    // Nothing this program loads comes from the current folder.
    SetDllDirectoryW(L"");
    // Workbooks from standard input are bytes: no CRLF turned to LF, no
    // end at a Ctrl+Z.
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    std::vector<std::string> arguments;
    int count = 0;
    if (wchar_t **wide = CommandLineToArgvW(GetCommandLineW(), &count)) {
        for (int i = 0; i < count; ++i) arguments.push_back(hostkit::utf8Text(wide[i]));
        LocalFree(wide);
    }
    if (arguments.empty()) arguments.assign(argv, argv + argc);
    return arguments;
}

std::string defaultOleLibraryPath() { return utf8String(programFolder() / L"cfstore.dll"); }

std::string defaultOleLibraryDescription() { return "WBR.EXE'S FOLDER\\cfstore.dll"; }

}  // namespace wbrcli
