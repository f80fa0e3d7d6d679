#!/usr/bin/env python3
"""Read rates of the wbreader package, from the build tree:

    PYTHONPATH=build/python:build/python/fixtures python3 bench/python_rates.py [--cells N]
        [--workbooks N] [--workbook-cells N]

- to_rows(): cells per second on one sheet of N built cells, and beside it
  `wbr csv` of the same workbook to /dev/null, the floor it is compared with;
- to_pandas(): the typed frame's time on the same sheet beside the frame of
  texts (values=False);
- the batch: workbooks per second converting a folder of built workbooks to
  csv on a LocalCluster of 2 worker processes and of one per processor (the
  cluster started before the clock starts), beside `wbr convert -j` with as
  many processes.
"""

import argparse
import os
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "python" / "tests"))

import wbreader  # noqa: E402
import workbooks  # noqa: E402
from wbreader import batch  # noqa: E402


def best(runs, work):
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        work()
        times.append(time.perf_counter() - start)
    return min(times)


def main() -> int:
    parser = argparse.ArgumentParser()
    parser.add_argument("--cells", type=int, default=1_000_000)
    parser.add_argument("--workbooks", type=int, default=300)
    parser.add_argument("--workbook-cells", type=int, default=20000)
    parser.add_argument("--wbr", default=str(Path(__file__).resolve().parents[1] / "build/cli/wbr"))
    args = parser.parse_args()

    with tempfile.TemporaryDirectory() as scratch:
        folder = Path(scratch)
        large = folder / "large.wb2"
        large.write_bytes(workbooks.large_workbook(args.cells, columns=20))
        with wbreader.open(large) as workbook:
            sheet = workbook.sheets[0]
            seconds = best(3, sheet.to_rows)
            cells_seconds = best(3, sheet.cells)
        floor = best(3, lambda: subprocess.run([args.wbr, "csv", large, "-o", "/dev/null"],
                                               check=True))
        print(f"to_rows: {args.cells} cells in {seconds:.3f} s = {args.cells / seconds:,.0f} "
              f"cells/s; wbr csv {floor:.3f} s (to_rows / wbr csv = {seconds / floor:.2f})")
        print(f"cells(): {args.cells / cells_seconds:,.0f} cells/s")
        with wbreader.open(large) as workbook:
            sheet = workbook.sheets[0]
            texts = best(3, lambda: sheet.to_pandas(values=False))
            typed = best(3, sheet.to_pandas)
        print(f"to_pandas(): typed {typed:.3f} s, texts (values=False) {texts:.3f} s "
              f"(typed / texts = {typed / texts:.2f})")

        tree = folder / "in"
        for i in range(args.workbooks):
            sub = tree / f"part{i % 10}"
            sub.mkdir(parents=True, exist_ok=True)
            (sub / f"book{i}.wb2").write_bytes(workbooks.large_workbook(args.workbook_cells))
        from distributed import LocalCluster

        for workers in sorted({2, os.cpu_count() or 1}):
            with LocalCluster(n_workers=workers, threads_per_worker=1, processes=True,
                              dashboard_address=None, silence_logs=40) as cluster:
                out = folder / f"out{workers}"
                start = time.perf_counter()
                records = batch.run([str(tree)], str(out), "csv",
                                    scheduler=cluster.scheduler_address, progress=False)
                seconds = time.perf_counter() - start
            assert all(r["status"] == "converted" for r in records)
            floor = best(1, lambda: subprocess.run(
                [args.wbr, "convert", "-q", "-j", str(workers), "--to", "csv", "-o",
                 folder / f"wbr{workers}", tree], check=True))
            print(f"batch, {workers} workers: {len(records)} workbooks of "
                  f"{args.workbook_cells} cells in {seconds:.2f} s = "
                  f"{len(records) / seconds:,.1f} workbooks/s; wbr convert -j {workers} "
                  f"{floor:.2f} s (batch / wbr convert = {seconds / floor:.2f})")
    return 0


if __name__ == "__main__":
    sys.exit(main())
