/* wbr-load-check DLL...: what loading and unloading each DLL costs the C
 * runtime's heap and the process heap. Prints the blocks and bytes in use
 * before the first load, while loaded and after the first unload; fails
 * (exit status 1) when 20 more loads and unloads leave anything behind. */
#include <malloc.h>
#include <stdio.h>
#include <windows.h>

typedef struct Usage {
    long crtBlocks, processBlocks;
    size_t crtBytes, processBytes;
} Usage;

static Usage usage(void) {
    Usage u = {0, 0, 0, 0};
    _HEAPINFO info;
    PROCESS_HEAP_ENTRY entry;
    info._pentry = NULL;
    while (_heapwalk(&info) == _HEAPOK)
        if (info._useflag == _USEDENTRY) ++u.crtBlocks, u.crtBytes += info._size;
    entry.lpData = NULL;
    HeapLock(GetProcessHeap());
    while (HeapWalk(GetProcessHeap(), &entry))
        if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY)
            ++u.processBlocks, u.processBytes += entry.cbData;
    HeapUnlock(GetProcessHeap());
    return u;
}

static void show(const char *dll, const char *when, Usage u) {
    printf("%s %-14s C runtime heap %3ld blocks %7lu bytes, process heap %3ld blocks %7lu bytes\n",
           dll, when, u.crtBlocks, (unsigned long)u.crtBytes, u.processBlocks,
           (unsigned long)u.processBytes);
}

int __cdecl main(int argc, char **argv) {
    int failed = 0, i, n;
    for (i = 1; i < argc; ++i) {
        Usage before = usage(), loaded, unloaded, after;
        HMODULE module = LoadLibraryA(argv[i]);
        if (!module) {
            printf("%s: cannot load it\n", argv[i]);
            return 1;
        }
        loaded = usage();
        FreeLibrary(module);
        unloaded = usage();
        for (n = 0; n < 20; ++n) FreeLibrary(LoadLibraryA(argv[i]));
        after = usage();
        show(argv[i], "before load", before);
        show(argv[i], "loaded", loaded);
        show(argv[i], "unloaded", unloaded);
        show(argv[i], "20 more loads", after);
        if (after.crtBlocks != unloaded.crtBlocks || after.crtBytes != unloaded.crtBytes ||
            after.processBlocks != unloaded.processBlocks) {
            printf("%s: loads and unloads leave memory behind\n", argv[i]);
            failed = 1;
        }
    }
    return failed;
}
