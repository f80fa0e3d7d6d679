// The library entry of wbreader.dll. Windows calls it on every attach and
// detach of a process or thread; it only notes the module's handle.
#include <windows.h>

namespace wbr {

// Kept for whoever needs the module's own handle; nothing reads it yet.
HINSTANCE moduleHandle = nullptr;

}  // namespace wbr

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD, LPVOID) {
    wbr::moduleHandle = instance;
    return TRUE;
}
