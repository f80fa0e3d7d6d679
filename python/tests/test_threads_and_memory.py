"""Threads reading at once get what one thread gets; opening and closing a
workbook many times leaves memory flat."""

import os
import threading

import wbreader
import workbooks


def everything(source):
    with wbreader.open(source) as workbook:
        return [(sheet.name, sheet.cells(), sheet.to_rows(), sheet.row_heights)
                for sheet in workbook.sheets]


def test_eight_threads_read_what_one_reads(sample_files_or_none):
    sources = [workbooks.typical_workbook(), workbooks.large_workbook(20000),
               workbooks.compound_file(workbooks.typical_workbook()), *sample_files_or_none]
    expected = [everything(source) for source in sources]
    results = [None] * 8
    start = threading.Barrier(8)

    def work(slot):
        start.wait()
        # each thread in another order, so that different workbooks overlap
        order = sources[slot % len(sources):] + sources[:slot % len(sources)]
        got = {id(source): everything(source) for source in order * 2}
        results[slot] = [got[id(source)] for source in sources]

    threads = [threading.Thread(target=work, args=(slot,)) for slot in range(8)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    assert all(result == expected for result in results)


def resident_bytes():
    with open("/proc/self/statm") as statm:
        return int(statm.read().split()[1]) * os.sysconf("SC_PAGE_SIZE")


def test_memory_stays_flat_over_ten_thousand_opens(tmp_path):
    compound = tmp_path / "typical.wb3"
    compound.write_bytes(workbooks.compound_file(workbooks.typical_workbook()))
    plain = workbooks.typical_workbook()

    def cycle(count):
        for i in range(count):
            workbook = wbreader.open(plain if i % 2 else compound)
            workbook.sheets[0].to_rows()
            if i % 3:
                workbook.close()  # the others are closed by collection
            del workbook

    cycle(1000)  # warm up: caches, the allocator's arenas
    before = resident_bytes()
    cycle(10000)
    grown = resident_bytes() - before
    assert grown < 2 * 1024 * 1024, f"resident memory grew by {grown} bytes"
