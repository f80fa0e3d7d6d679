"""Converts many workbooks on a Dask cluster, one task per workbook.

    python3 -m wbreader.batch INPUT... -o OUTDIR [--to csv|json|html|md]
                              [--scheduler ADDRESS | --workers N] [--quiet]
                              [--ragged] [--delimiter CHAR] [--bom] [--lf]

An input is a workbook file or a folder searched recursively for .wb1, .wb2
and .wb3 files (any case). The output tree is the one ``wbr convert`` writes,
found and written by wbr's own code, so it is byte for byte wbr's: given the
folder IN, the workbook IN/a/book.wb3 becomes OUTDIR/a/book.md (book.jsonl,
book.html, or for csv the folder OUTDIR/a/book/ with one file per sheet, named
as ``wbr csv --all`` names them); a file given directly lands in OUTDIR;
book.wb2 beside book.wb3 become book.wb2.md and book.wb3.md. --ragged,
--delimiter, --bom and --lf shape the csv files as they do for ``wbr csv``.

Without --scheduler a LocalCluster of N worker processes (default: one per
processor) runs the tasks; with it, a running cluster does (``dask scheduler``
and ``dask worker`` on machines that have wbreader installed and see the
inputs and OUTDIR at the same paths). A workbook that fails is recorded and
the rest go on. OUTDIR/manifest.jsonl gets one line per workbook: file,
status ("converted" or "failed"), sheets, cells, seconds, error, output. On a
terminal a progress bar runs on standard error; a summary ends the run. Exit
status: 0 all converted, 1 any failed, 2 wrong usage.
"""

from __future__ import annotations

import argparse
import json
import os
import sys
import time
from pathlib import Path
from typing import Dict, Iterable, List, Optional, Sequence, TextIO, Tuple

__all__ = ["Job", "plan", "convert_one", "run", "main"]

FORMATS = ("csv", "json", "html", "md", "xlsx", "ods")

Job = Tuple[str, str]  # (input file, output file or folder)


def plan(inputs: Sequence[str], outdir: str, format: str) -> Tuple[List[Job], List[Dict]]:
    """The (input, output) pairs that wbr convert makes of the inputs, sorted
    by output, and the inputs that cannot be read, as failed records.
    Workbooks whose outputs would coincide (book.wb2 and book.wb3) keep their
    extension in the name (book.wb2.md)."""
    from . import _wbreader

    jobs, problems = _wbreader.plan(list(inputs), outdir, format)
    return jobs, [_record(file, "", error=error) for file, error in problems]


def _record(file: str, output: str, sheets: int = 0, cells: int = 0, seconds: float = 0.0,
            error: Optional[str] = None) -> Dict:
    return {"file": file, "status": "failed" if error else "converted", "sheets": sheets,
            "cells": cells, "seconds": round(seconds, 6), "error": error, "output": output}


def convert_one(source: str, target: str, format: str, *, delimiter: str = ",",
                ragged: bool = False, bom: bool = False, lf: bool = False) -> Dict:
    """Converts one workbook in this process; the task each worker runs. The
    keywords shape a csv as ``wbr csv`` does: the field delimiter, each row
    ending after its last text, a UTF-8 byte-order mark, LF line ends."""
    from . import _library, _wbreader

    start = time.perf_counter()
    try:
        result = _wbreader.convert(_library.library(), source, format, target,
                                   delimiter=delimiter, ragged=ragged, bom=bom, lf=lf)
        error = result["error"]
        sheets, cells = result["sheets"], result["cells"]
    except Exception as problem:  # a worker records, it does not stop the batch
        error, sheets, cells = str(problem), 0, 0
    return _record(source, target, sheets, cells, time.perf_counter() - start, error)


class Progress:
    """Files done of total, rate and time left on one line of a terminal."""

    def __init__(self, total: int, stream: TextIO, enabled: bool) -> None:
        self.total, self.stream, self.enabled = total, stream, enabled
        self.done = 0
        self.start = time.monotonic()

    def step(self) -> None:
        self.done += 1
        if not self.enabled:
            return
        elapsed = max(time.monotonic() - self.start, 1e-9)
        rate = self.done / elapsed
        left = (self.total - self.done) / rate if rate else 0
        width = 30
        filled = width * self.done // max(self.total, 1)
        self.stream.write(f"\r[{'#' * filled}{' ' * (width - filled)}] {self.done}/{self.total}"
                          f"  {rate:.1f} files/s  {int(left) // 60}:{int(left) % 60:02d} left ")
        self.stream.flush()

    def finish(self) -> None:
        if self.enabled and self.total:
            self.stream.write("\n")
            self.stream.flush()


def _client(scheduler: Optional[str], workers: int):
    from distributed import Client, LocalCluster

    if scheduler:
        return Client(scheduler), None
    cluster = LocalCluster(n_workers=workers, threads_per_worker=1, processes=True,
                           dashboard_address=None)
    return Client(cluster), cluster


def run(inputs: Sequence[str], outdir: str, format: str = "md",
        scheduler: Optional[str] = None, workers: Optional[int] = None,
        progress: Optional[bool] = None, stderr: TextIO = sys.stderr, *,
        delimiter: str = ",", ragged: bool = False, bom: bool = False,
        lf: bool = False) -> List[Dict]:
    """Converts the inputs into outdir and writes outdir/manifest.jsonl, a line
    for each workbook as it is done; gives the records, the inputs that could
    not be read first, then the workbooks in the order of their outputs. The
    keywords shape csv files as for convert_one; a delimiter that wbr does not
    take raises ValueError before any work."""
    from distributed import as_completed

    from . import _wbreader

    _wbreader.csv_delimiter(delimiter)
    csv = {"delimiter": delimiter, "ragged": ragged, "bom": bom, "lf": lf}

    jobs, records = plan(inputs, outdir, format)
    Path(outdir).mkdir(parents=True, exist_ok=True)
    manifest_path = Path(outdir) / "manifest.jsonl"
    manifest_key = os.path.normcase(os.path.abspath(manifest_path))
    for source, target in [job for job in jobs
                           if os.path.normcase(os.path.abspath(job[1])) == manifest_key]:
        jobs.remove((source, target))
        records.append(_record(source, target, error=f"its output {target} is the manifest"))
    if progress is None:
        progress = stderr.isatty()
    bar = Progress(len(jobs), stderr, progress)
    order = {source: i for i, (source, _) in enumerate(jobs)}
    with open(manifest_path, "w", encoding="utf-8") as manifest:
        for record in records:
            manifest.write(json.dumps(record) + "\n")
        if jobs:
            client, cluster = _client(scheduler, workers or os.cpu_count() or 1)
            try:
                # Workers on other machines get absolute paths; the manifest
                # keeps the names as the inputs gave them.
                futures = client.map(convert_one, [os.path.abspath(s) for s, _ in jobs],
                                     [os.path.abspath(t) for _, t in jobs], format=format,
                                     pure=False, **csv)
                job_of = {future.key: job for future, job in zip(futures, jobs)}
                done = []
                # Results come back in batches, not one round trip each.
                for future, result in as_completed(futures, with_results=True,
                                                   raise_errors=False):
                    source, target = job_of[future.key]
                    if isinstance(result, dict):
                        record = dict(result, file=source, output=target)
                    else:  # the worker itself died
                        record = _record(source, target, error=f"the worker failed: {result}")
                    manifest.write(json.dumps(record) + "\n")
                    manifest.flush()
                    done.append(record)
                    bar.step()
                records += sorted(done, key=lambda r: order[r["file"]])
            finally:
                client.close()
                if cluster is not None:
                    cluster.close()
    bar.finish()
    return records


def _summary(records: Iterable[Dict], seconds: float) -> str:
    records = list(records)
    converted = sum(r["status"] == "converted" for r in records)
    cells = sum(r["cells"] for r in records)
    return (f"converted {converted}, failed {len(records) - converted}, cells {cells}, "
            f"{seconds:.2f} s")


def main(argv: Optional[Sequence[str]] = None) -> int:
    parser = argparse.ArgumentParser(
        prog="python3 -m wbreader.batch",
        description="Converts Quattro Pro workbooks on a Dask cluster, one task per workbook, "
                    "into the tree wbr convert writes, with a manifest.jsonl.")
    parser.add_argument("inputs", nargs="+", metavar="INPUT",
                        help="workbook files, or folders searched for .wb1, .wb2, .wb3")
    parser.add_argument("-o", "--output", required=True, metavar="OUTDIR",
                        help="the folder to write into")
    parser.add_argument("--to", choices=FORMATS, default="md",
                        help="the format to write, as wbr convert's --to (default: md)")
    where = parser.add_mutually_exclusive_group()
    where.add_argument("--scheduler", metavar="ADDRESS",
                       help="a running Dask scheduler, such as tcp://host:8786")
    where.add_argument("--workers", type=int, metavar="N",
                       help="local worker processes (default: one per processor)")
    parser.add_argument("-q", "--quiet", action="store_true", help="no progress bar, no summary")
    shape = parser.add_argument_group("csv", "the form of csv files, as for wbr csv")
    shape.add_argument("--ragged", action="store_true",
                       help="end each row after its last text; by default every row has the "
                            "fields up to the sheet's last column with text")
    shape.add_argument("--delimiter", default=",", metavar="CHAR",
                       help="the field delimiter, such as ; or \\t for a tab (default ,)")
    shape.add_argument("--bom", action="store_true", help="begin with the UTF-8 byte-order mark")
    shape.add_argument("--lf", action="store_true", help="end lines with LF (default CRLF)")
    args = parser.parse_args(argv)
    if args.workers is not None and args.workers < 1:
        parser.error("--workers must be at least 1")
    from . import _wbreader

    try:
        _wbreader.csv_delimiter(args.delimiter)
    except ValueError as problem:
        parser.error(str(problem))

    start = time.monotonic()
    records = run(args.inputs, args.output, args.to, args.scheduler, args.workers,
                  progress=False if args.quiet else None, delimiter=args.delimiter,
                  ragged=args.ragged, bom=args.bom, lf=args.lf)
    for record in records:
        if record["error"]:
            print(f"wbreader.batch: {record['file']}: {record['error']}", file=sys.stderr)
    if not args.quiet:
        print(_summary(records, time.monotonic() - start), file=sys.stderr)
    return 1 if any(r["error"] for r in records) else 0


if __name__ == "__main__":
    sys.exit(main())
