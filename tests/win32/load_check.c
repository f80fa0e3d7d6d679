/* wbr-load-check DLL...: what loading and unloading each DLL costs the C
 * runtime's heap and the process heap. Prints the blocks and bytes in use
 * before the first load, while loaded and after the first unload; fails
 * (exit status 1) when 20 more loads and unloads leave anything behind. */
#include <stdio.h>

#include "heap_usage.h"

static void show(const char *dll, const char *when, HeapUsage u) {
    printf("%s %-14s C runtime heap %3ld blocks %7lu bytes, process heap %3ld blocks %7lu bytes\n",
           dll, when, u.crtBlocks, (unsigned long)u.crtBytes, u.processBlocks,
           (unsigned long)u.processBytes);
}

int __cdecl main(int argc, char **argv) {
    int failed = 0, i, n;
    for (i = 1; i < argc; ++i) {
        HeapUsage before = heapUsage(), loaded, unloaded, after;
        HMODULE module = LoadLibraryA(argv[i]);
        if (!module) {
            printf("%s: cannot load it\n", argv[i]);
            return 1;
        }
        loaded = heapUsage();
        FreeLibrary(module);
        unloaded = heapUsage();
        for (n = 0; n < 20; ++n) FreeLibrary(LoadLibraryA(argv[i]));
        after = heapUsage();
        show(argv[i], "before load", before);
        show(argv[i], "loaded", loaded);
        show(argv[i], "unloaded", unloaded);
        show(argv[i], "20 more loads", after);
        if (!sameHeapUsage(after, unloaded)) {
            printf("%s: loads and unloads leave memory behind\n", argv[i]);
            failed = 1;
        }
    }
    return failed;
}
