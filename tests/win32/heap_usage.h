/* What the C runtime's heap and the process heap hold: blocks and bytes in
 * use, for the Windows test programs that check that nothing is left behind. */
#ifndef TESTS_WIN32_HEAP_USAGE_H
#define TESTS_WIN32_HEAP_USAGE_H

#include <malloc.h>
#include <windows.h>

typedef struct HeapUsage {
    long crtBlocks, processBlocks;
    size_t crtBytes, processBytes;
} HeapUsage;

static HeapUsage heapUsage(void) {
    HeapUsage u = {0, 0, 0, 0};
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

static int sameHeapUsage(HeapUsage a, HeapUsage b) {
    return a.crtBlocks == b.crtBlocks && a.crtBytes == b.crtBytes &&
           a.processBlocks == b.processBlocks;
}

#endif
