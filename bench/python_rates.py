#!/usr/bin/env python3
"""Read rates of the wbreader package, from the build tree:

    PYTHONPATH=build/python python3 bench/python_rates.py [--cells N]
        [--workbooks N] [--workbook-cells N] [--pandas-only [--json]]

- to_rows(): cells per second on one sheet of N built cells, and beside it
  `wbr csv` of the same workbook to /dev/null, the floor it is compared with;
- to_pandas(): the typed frame's time on the same sheet and the frame of
  texts' (values=False), beside pandas.read_csv of the CSV `wbr csv` wrote
  of it (the file already on disk);
- the batch: workbooks per second converting a folder of built workbooks to
  csv on a LocalCluster of 2 worker processes and of one per processor (the
  cluster started before the clock starts), beside `wbr convert -j` with as
  many processes.

--pandas-only measures to_pandas() alone; with --json it prints one JSON
object: {"cells", "read_csv_s", "typed_s", "text_s"}, each time the best of
--runs. Only the package's public API is used, so the same script measures
an earlier build's package (its python folder on PYTHONPATH); wbr and the
fixture builder are taken from the build the package comes from.
"""

import argparse
import json
import os
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "python" / "tests"))

import wbreader  # noqa: E402

BUILD = Path(wbreader.__file__).resolve().parents[2]  # the build tree of the package
try:
    import _wbreader_fixtures  # noqa: F401
except ImportError:
    sys.path.insert(0, str(BUILD / "python" / "fixtures"))
import workbooks  # noqa: E402


def best(runs, work):
    """The shortest of `runs` times of work(); what it returns is dropped
    after the clock stops, as a caller keeps it."""
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        kept = work()
        times.append(time.perf_counter() - start)
        del kept
    return min(times)


def pandas_times(large: Path, csv: Path, wbr: str, runs: int):
    """The best times of read_csv of wbr's CSV, the typed frame and the
    frame of texts, taken in turn in each run."""
    import pandas

    subprocess.run([wbr, "csv", large, "-o", csv], check=True)
    times = {"read_csv_s": [], "typed_s": [], "text_s": []}
    with wbreader.open(large) as workbook:
        sheet = workbook.sheets[0]
        work = {"read_csv_s": lambda: pandas.read_csv(csv, header=None),
                "typed_s": sheet.to_pandas,
                "text_s": lambda: sheet.to_pandas(values=False)}
        for _ in range(runs):
            for name, measured in work.items():
                times[name].append(best(1, measured))
    return {name: min(seconds) for name, seconds in times.items()}


def main() -> int:
    parser = argparse.ArgumentParser()
    parser.add_argument("--cells", type=int, default=1_000_000)
    parser.add_argument("--workbooks", type=int, default=300)
    parser.add_argument("--workbook-cells", type=int, default=20000)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--pandas-only", action="store_true",
                        help="measure to_pandas() beside read_csv alone")
    parser.add_argument("--json", action="store_true",
                        help="with --pandas-only: print one JSON object")
    parser.add_argument("--wbr", default=None,
                        help="wbr (by default the one of the package's build)")
    args = parser.parse_args()
    if args.wbr is None:
        found = BUILD / "cli" / "wbr"
        args.wbr = str(found if found.is_file()
                       else Path(__file__).resolve().parents[1] / "build" / "cli" / "wbr")

    with tempfile.TemporaryDirectory() as scratch:
        folder = Path(scratch)
        large = folder / "large.wb2"
        large.write_bytes(workbooks.large_workbook(args.cells, columns=20))
        if args.pandas_only:
            times = pandas_times(large, folder / "large.csv", args.wbr, args.runs)
            if args.json:
                print(json.dumps({"cells": args.cells, **times}))
            else:
                print(f"to_pandas(): {args.cells} cells: read_csv {times['read_csv_s']:.3f} s, "
                      f"typed {times['typed_s']:.3f} s "
                      f"({times['typed_s'] / times['read_csv_s']:.2f} x read_csv), texts "
                      f"{times['text_s']:.3f} s "
                      f"({times['text_s'] / times['read_csv_s']:.2f} x read_csv)")
            return 0
        with wbreader.open(large) as workbook:
            sheet = workbook.sheets[0]
            seconds = best(3, sheet.to_rows)
            cells_seconds = best(3, sheet.cells)
        floor = best(3, lambda: subprocess.run([args.wbr, "csv", large, "-o", "/dev/null"],
                                               check=True))
        print(f"to_rows: {args.cells} cells in {seconds:.3f} s = {args.cells / seconds:,.0f} "
              f"cells/s; wbr csv {floor:.3f} s (to_rows / wbr csv = {seconds / floor:.2f})")
        print(f"cells(): {args.cells / cells_seconds:,.0f} cells/s")
        times = pandas_times(large, folder / "large.csv", args.wbr, 3)
        print(f"to_pandas(): typed {times['typed_s']:.3f} s, texts (values=False) "
              f"{times['text_s']:.3f} s, read_csv of wbr's CSV {times['read_csv_s']:.3f} s "
              f"(typed / read_csv = {times['typed_s'] / times['read_csv_s']:.2f}, "
              f"texts / read_csv = {times['text_s'] / times['read_csv_s']:.2f})")

        from wbreader import batch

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
