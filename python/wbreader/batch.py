"""Converts many workbooks on a Dask cluster, a few tasks per worker.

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
inputs and OUTDIR at the same paths). The workbooks are dealt out by size
into a few shares per worker thread, each share one task that converts its
workbooks in turn with the library the worker loaded once; a share that
failed (its worker died) is dealt again one workbook a task. A workbook that fails is
recorded and the rest go on. OUTDIR/manifest.jsonl gets one line per
workbook: file, status ("converted", "failed" or "skipped"), sheets, cells,
seconds, error, output, warning (what the reader read past, such as a
missing end-of-file record; for a skipped file why), and fallbacks (for xlsx
and ods: cells under the nearest format, sheet names changed, dates moved a
day, dates as text; else null). .wq1, .wq2 and .qpw files found in folders
are listed as skipped. On a terminal a progress bar runs on standard error;
a summary ends the run. Exit status: 0 none failed, 1 any failed, 2 wrong
usage.
"""

from __future__ import annotations

import argparse
import heapq
import json
import os
import sys
import time
from pathlib import Path
from typing import Dict, Iterable, List, Optional, Sequence, TextIO, Tuple

__all__ = ["Job", "plan", "convert_one", "convert_share", "run", "main"]

FORMATS = ("csv", "json", "html", "md", "xlsx", "ods")
FALLBACK_FORMATS = ("xlsx", "ods")
FALLBACK_KINDS = ("cells", "sheet_names", "dates_moved", "dates_as_text")
SHARES_PER_THREAD = 4  # few enough that the tasks' cost is small, enough to balance
SHARE_MOST = 64  # workbooks a share holds at most, so that progress keeps moving

Job = Tuple[str, str]  # (input file, output file or folder)


def plan(inputs: Sequence[str], outdir: str, format: str) -> Tuple[List[Job], List[Dict]]:
    """The (input, output) pairs that wbr convert makes of the inputs, sorted
    by output, and the inputs that cannot be read, as failed records, then
    the Quattro Pro files of other generations found in folders, as skipped
    records. Workbooks whose outputs would coincide (book.wb2 and book.wb3)
    keep their extension in the name (book.wb2.md)."""
    from . import _wbreader

    jobs, problems, skipped = _wbreader.plan(list(inputs), outdir, format)
    return jobs, ([_record(file, "", error=error) for file, error in problems]
                  + [_record(file, "", status="skipped", warning=why) for file, why in skipped])


def _record(file: str, output: str, sheets: int = 0, cells: int = 0, seconds: float = 0.0,
            error: Optional[str] = None, warning: Optional[str] = None,
            fallbacks: Optional[Dict[str, int]] = None, status: Optional[str] = None) -> Dict:
    return {"file": file, "status": status or ("failed" if error else "converted"),
            "sheets": sheets, "cells": cells, "seconds": round(seconds, 6), "error": error,
            "output": output, "warning": warning, "fallbacks": fallbacks}


# A workbook's result as a worker sends it back, small and in order:
# (sheets, cells, seconds, error, warning, fallback counts or None).
_Result = Tuple[int, int, float, Optional[str], Optional[str], Optional[Tuple[int, ...]]]


def _convert(source: str, target: str, format: str, csv: Dict) -> _Result:
    from . import _library, _wbreader

    start = time.perf_counter()
    try:
        result = _wbreader.convert(_library.library(), source, format, target, **csv)
    except Exception as problem:  # a worker records, it does not stop the batch
        return 0, 0, time.perf_counter() - start, str(problem), None, None
    error = result["error"]
    fallbacks = tuple(result["fallbacks"]) if format in FALLBACK_FORMATS and not error else None
    return (result["sheets"], result["cells"], time.perf_counter() - start, error,
            result["warning"], fallbacks)


def _record_of(source: str, target: str, result: _Result) -> Dict:
    sheets, cells, seconds, error, warning, fallbacks = result
    return _record(source, target, sheets, cells, seconds, error, warning,
                   dict(zip(FALLBACK_KINDS, fallbacks)) if fallbacks is not None else None)


def convert_one(source: str, target: str, format: str, *, delimiter: str = ",",
                ragged: bool = False, bom: bool = False, lf: bool = False,
                regions: bool = True) -> Dict:
    """Converts one workbook in this process; the task each worker runs. The
    keywords shape a csv as ``wbr csv`` does: the field delimiter, each row
    ending after its last text, a UTF-8 byte-order mark, LF line ends; and
    md as ``wbr md`` does: regions False writes one table a sheet from A1, as
    ``--no-regions``."""
    csv = {"delimiter": delimiter, "ragged": ragged, "bom": bom, "lf": lf, "regions": regions}
    return _record_of(source, target, _convert(source, target, format, csv))


def convert_share(jobs: Sequence[Job], format: str, csv: Dict) -> List[_Result]:
    """Converts a share of a batch in this process, one workbook after the
    other; the task each worker runs. csv holds convert_one's keywords. Gives
    each workbook's result as a tuple: (sheets, cells, seconds, error,
    warning, fallback counts or None)."""
    return [_convert(source, target, format, csv) for source, target in jobs]


def _shares(jobs: Sequence[Job], count: int) -> List[List[int]]:
    """The jobs' indexes dealt into at most count shares of about equal input
    bytes, the largest workbook first to the lightest share; the heaviest
    share first, so that the last tasks to start are the short ones."""
    def size(job: Job) -> int:
        try:
            return os.path.getsize(job[0])
        except OSError:
            return 0

    sizes = [size(job) for job in jobs]
    count = max(1, min(count, len(jobs)))
    shares: List[List[int]] = [[] for _ in range(count)]
    loads = [(0, i) for i in range(count)]
    for index in sorted(range(len(jobs)), key=lambda i: -sizes[i]):
        load, lightest = heapq.heappop(loads)
        shares[lightest].append(index)
        heapq.heappush(loads, (load + sizes[index] + 1, lightest))
    weight = {i: load for load, i in loads}
    return [shares[i] for i in sorted(range(count), key=lambda i: -weight[i]) if shares[i]]


def _share_count(client, jobs: int) -> int:
    try:
        threads = sum(worker.get("nthreads", 1)
                      for worker in client.scheduler_info()["workers"].values())
    except Exception:  # a scheduler that does not say: as if one thread
        threads = 1
    return max(max(threads, 1) * SHARES_PER_THREAD, -(-jobs // SHARE_MOST))


class Progress:
    """Files done of total, rate and time left on one line of a terminal."""

    def __init__(self, total: int, stream: TextIO, enabled: bool) -> None:
        self.total, self.stream, self.enabled = total, stream, enabled
        self.done = 0
        self.start = time.monotonic()

    def step(self, count: int = 1) -> None:
        self.done += count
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
    # Any free port for the dashboard: this version takes None as its default
    # port 8787, which another cluster on the machine may hold.
    cluster = LocalCluster(n_workers=workers, threads_per_worker=1, processes=True,
                           dashboard_address=":0")
    return Client(cluster), cluster


def run(inputs: Sequence[str], outdir: str, format: str = "md",
        scheduler: Optional[str] = None, workers: Optional[int] = None,
        progress: Optional[bool] = None, stderr: TextIO = sys.stderr, *,
        delimiter: str = ",", ragged: bool = False, bom: bool = False,
        lf: bool = False, regions: bool = True) -> List[Dict]:
    """Converts the inputs into outdir and writes outdir/manifest.jsonl, a line
    for each workbook as its share is done; gives the records, the inputs that
    could not be read first, then the files skipped, then the workbooks in the
    order of their outputs. The keywords shape csv and md files as for
    convert_one; a delimiter that wbr does not take raises ValueError before
    any work."""
    from . import _wbreader

    _wbreader.csv_delimiter(delimiter)
    csv = {"delimiter": delimiter, "ragged": ragged, "bom": bom, "lf": lf, "regions": regions}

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
    with open(manifest_path, "w", encoding="utf-8") as manifest:
        for record in records:
            manifest.write(json.dumps(record) + "\n")
        if jobs:
            client, cluster = _client(scheduler, workers or os.cpu_count() or 1)
            try:
                records += _convert_on(client, jobs, format, csv, manifest, bar)
            finally:
                client.close()
                if cluster is not None:
                    cluster.close()
    bar.finish()
    return records


def _convert_on(client, jobs: List[Job], format: str, csv: Dict, manifest: TextIO,
                bar: Progress) -> List[Dict]:
    """The jobs converted in shares on the client's cluster, each share's
    records written to the manifest as it comes back; the records in the
    jobs' order."""
    from distributed import as_completed

    # Workers on other machines get absolute paths; the manifest keeps the
    # names as the inputs gave them.
    absolute = [(os.path.abspath(source), os.path.abspath(target)) for source, target in jobs]
    share_of = {}

    def submit(shares: List[List[int]]) -> List:
        futures = [client.submit(convert_share, [absolute[i] for i in share], format, csv,
                                 pure=False) for share in shares]
        share_of.update((future.key, share) for future, share in zip(futures, shares))
        return futures

    done: List[Optional[Dict]] = [None] * len(jobs)
    # Results come back as the shares finish, not one round trip a workbook.
    pending = as_completed(submit(_shares(jobs, _share_count(client, len(jobs)))),
                           with_results=True, raise_errors=False)
    for future, result in pending:
        share = share_of.pop(future.key)
        if not isinstance(result, list) and len(share) > 1:
            # The worker died: one workbook a task, so that only the one
            # that kills it fails.
            for again in submit([[i] for i in share]):
                pending.add(again)
            continue
        for position, index in enumerate(share):
            source, target = jobs[index]
            if isinstance(result, list):
                record = _record_of(source, target, result[position])
            else:
                problem = result[1] if isinstance(result, tuple) and len(result) == 3 else result
                record = _record(source, target, error=f"the worker failed: {problem!r}")
            manifest.write(json.dumps(record) + "\n")
            done[index] = record
        manifest.flush()
        bar.step(len(share))
    return [record for record in done if record is not None]


def _fallback_summary(records: Sequence[Dict]) -> str:
    names = (("cell under the nearest format", "cells under the nearest format"),
             ("sheet name changed", "sheet names changed"),
             ("date moved a day", "dates moved a day"), ("date as text", "dates as text"))
    parts = []
    for kind, (one, many) in zip(FALLBACK_KINDS, names):
        count = sum((r["fallbacks"] or {}).get(kind, 0) for r in records)
        if count:
            parts.append(f"{count} {one if count == 1 else many}")
    return ", ".join(parts)


def _summary(records: Iterable[Dict], seconds: float) -> str:
    records = list(records)
    converted = sum(r["status"] == "converted" for r in records)
    failed = sum(r["status"] == "failed" for r in records)
    skipped = len(records) - converted - failed
    cells = sum(r["cells"] for r in records)
    fallbacks = _fallback_summary(records)
    return (f"converted {converted}, failed {failed}, "
            + (f"skipped {skipped}, " if skipped else "")
            + f"cells {cells}, {seconds:.2f} s" + (f"; in all {fallbacks}" if fallbacks else ""))


def main(argv: Optional[Sequence[str]] = None) -> int:
    parser = argparse.ArgumentParser(
        prog="python3 -m wbreader.batch",
        description="Converts Quattro Pro workbooks on a Dask cluster, a few tasks per worker, "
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
    markdown = parser.add_argument_group("md", "the form of md files, as for wbr md")
    markdown.add_argument("--no-regions", action="store_true",
                          help="one table a sheet from A1, row 1 its header, instead of a table "
                               "for each block of cells")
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
                  ragged=args.ragged, bom=args.bom, lf=args.lf, regions=not args.no_regions)
    for record in records:
        if record["error"]:
            print(f"wbreader.batch: {record['file']}: {record['error']}", file=sys.stderr)
        elif record["status"] == "skipped":
            print(f"wbreader.batch: {record['file']}: skipped: {record['warning']}",
                  file=sys.stderr)
        elif record["warning"]:
            print(f"wbreader.batch: {record['file']}: warning: {record['warning']}",
                  file=sys.stderr)
    if not args.quiet:
        print(_summary(records, time.monotonic() - start), file=sys.stderr)
    return 1 if any(r["error"] for r in records) else 0


if __name__ == "__main__":
    sys.exit(main())
