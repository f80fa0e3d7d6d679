#!/usr/bin/env python3
"""The cluster batch beside wbr convert on the same folder of workbooks:

    PYTHONPATH=BUILD/python python3 bench/batch_rates.py --workers N --count C
        --cells K --to FORMAT --wbr BUILD/cli/wbr [--tree-tool PATH] [--runs R] [--json]

builds a tree of C workbooks of K to 4 x K cells (wbr-bench-batch-tree, found
in the bench folder of wbr's build unless --tree-tool names it), then times,
each the best of R runs into a new output folder:

- convert_j_s: `wbr convert -j N --to FORMAT`;
- batch_warm_s: `wbreader.batch.run` on a LocalCluster of N worker processes
  started before the clock (batch_first_s: its first run on that cluster,
  when the workers first load the package);
- batch_total_s: the whole `python3 -m wbreader.batch --workers N`, the
  interpreter, the cluster's start-up and shutdown included.

Only the batch's public API is used, so the same script times an older
build's package given by PYTHONPATH. With --json it prints one JSON object;
pin it with taskset to the processors the workers may use.
"""

import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
from pathlib import Path


def quietly(command) -> None:
    """Runs command, its messages (such as wbr's fallback notes) shown only
    when it fails."""
    done = subprocess.run(command, capture_output=True, text=True, env=os.environ)
    if done.returncode != 0:
        raise SystemExit(f"batch_rates: {command[0]} failed ({done.returncode}):\n{done.stderr}")


def timed(work) -> float:
    start = time.perf_counter()
    work()
    return time.perf_counter() - start


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--workers", type=int, default=2)
    parser.add_argument("--count", type=int, default=300)
    parser.add_argument("--cells", type=int, default=2000)
    parser.add_argument("--to", default="csv")
    parser.add_argument("--wbr", required=True)
    parser.add_argument("--tree-tool")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--json", action="store_true")
    args = parser.parse_args()
    wbr = Path(args.wbr).resolve()
    tree_tool = Path(args.tree_tool or wbr.parent.parent / "bench" / "wbr-bench-batch-tree")

    from distributed import LocalCluster

    from wbreader import batch

    with tempfile.TemporaryDirectory(prefix="wbr-batch-rates-") as scratch:
        scratch = Path(scratch)
        tree = scratch / "in"
        subprocess.run([str(tree_tool), str(tree), str(args.count), str(args.cells)], check=True,
                       stdout=subprocess.DEVNULL)
        outputs = iter(range(1 << 30))

        def fresh() -> str:
            out = scratch / f"out{next(outputs)}"
            return str(out)

        def done_with(out: str) -> None:
            shutil.rmtree(out, ignore_errors=True)

        def convert() -> None:
            out = fresh()
            quietly([str(wbr), "convert", "-q", "-j", str(args.workers), "--to", args.to, "-o",
                     out, str(tree)])
            done_with(out)

        convert_j = min(timed(convert) for _ in range(args.runs))

        warm = []
        with LocalCluster(n_workers=args.workers, threads_per_worker=1, processes=True,
                          dashboard_address=":0", silence_logs=40) as cluster:
            for _ in range(args.runs + 1):
                out = fresh()
                records = []
                warm.append(timed(lambda: records.extend(batch.run(
                    [str(tree)], out, args.to, scheduler=cluster.scheduler_address,
                    progress=False))))
                failed = [r for r in records if r["status"] != "converted"]
                if len(records) != args.count or failed:
                    raise SystemExit(f"batch_rates: {len(records)} records, failed: {failed[:3]}")
                done_with(out)

        def whole() -> None:
            out = fresh()
            quietly([sys.executable, "-m", "wbreader.batch", str(tree), "-o", out, "--workers",
                     str(args.workers), "--to", args.to, "--quiet"])
            done_with(out)

        total = min(timed(whole) for _ in range(args.runs))

    figures = {"workbooks": args.count, "convert_j_s": round(convert_j, 4),
               "batch_warm_s": round(min(warm[1:]), 4), "batch_total_s": round(total, 4),
               "batch_first_s": round(warm[0], 4)}
    if args.json:
        print(json.dumps(figures))
    else:
        print(f"{args.count} workbooks of {args.cells} cells to {args.to}, {args.workers} "
              f"workers: wbr convert -j {convert_j:.3f} s; batch, cluster running "
              f"{figures['batch_warm_s']:.3f} s ({figures['batch_warm_s'] / convert_j:.2f}x), "
              f"its first run {warm[0]:.3f} s; whole batch with the cluster's start-up "
              f"{total:.3f} s ({total / convert_j:.2f}x)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
