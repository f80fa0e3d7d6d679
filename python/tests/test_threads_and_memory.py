"""Threads reading at once get what one thread gets; a fork while another
thread reads gives a child that reads; opening and closing a workbook many
times leaves memory flat."""

import os
import signal
import threading
import time
import warnings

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


def test_a_child_forked_while_another_thread_reads_can_read():
    large = workbooks.large_workbook(100000)
    small = workbooks.typical_workbook()
    expected = everything(small)
    stop = threading.Event()
    reads = []

    def read_in_a_loop():
        while not stop.is_set():
            # a workbook anew each time: the read budget is a workbook's
            with wbreader.open(large) as workbook:
                reads.append(len(workbook.sheets[0].to_rows()))

    reader = threading.Thread(target=read_in_a_loop)
    reader.start()
    children = []
    try:
        with warnings.catch_warnings():
            warnings.simplefilter("ignore", DeprecationWarning)  # fork with threads, 3.12 on
            for i in range(20):
                time.sleep(0.003 * (i % 7))  # at different points of the other thread's reads
                pid = os.fork()
                if pid == 0:
                    code = 1
                    try:
                        code = 0 if everything(small) == expected else 1
                    finally:
                        os._exit(code)
                children.append(pid)
    finally:
        stop.set()
        reader.join()
    statuses = {}
    deadline = time.monotonic() + 10
    while len(statuses) < len(children) and time.monotonic() < deadline:
        for pid in children:
            if pid not in statuses:
                done, status = os.waitpid(pid, os.WNOHANG)
                if done:
                    statuses[pid] = os.waitstatus_to_exitcode(status)
        time.sleep(0.01)
    hung = [pid for pid in children if pid not in statuses]
    for pid in hung:
        os.kill(pid, signal.SIGKILL)
        os.waitpid(pid, 0)
    assert not hung, f"{len(hung)} of {len(children)} children did not end"
    assert all(code == 0 for code in statuses.values()), statuses
    assert reads and all(count == reads[0] for count in reads)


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
