// The library entry of wbreader.dll. Windows calls it on every attach and
// detach of a process or thread; it only notes the module's handle.
#include <windows.h>

namespace __gnu_cxx {
void __freeres();  // the C++ runtime's release of its own memory
}

namespace wbr {

// Kept for whoever needs the module's own handle; nothing reads it yet.
HINSTANCE moduleHandle = nullptr;

}  // namespace wbr

namespace {

// The C++ runtime linked into the DLL (for std::to_chars) sets aside an
// emergency block for exceptions from the process heap when the DLL loads,
// about 18 KB, and keeps it for good: every load and unload of the DLL would
// leave one behind. This object's destructor runs when the DLL unloads, after
// the library entry, and gives it back.
struct RuntimeRelease {
    ~RuntimeRelease() { __gnu_cxx::__freeres(); }
} runtimeRelease;

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD, LPVOID) {
    wbr::moduleHandle = instance;
    return TRUE;
}
