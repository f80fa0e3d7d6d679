#!/usr/bin/env bash
# Batch throughput of wbr convert: a tree of built workbooks converted with
# one worker and with one per processor, for each output format.
# Usage: bench/batch-throughput.sh [BUILD_DIR [COUNT [CELLS [JOBS]]]]
# (JOBS: the parallel run's workers, by default one per processor)
set -euo pipefail
build="${1:-build}"
count="${2:-300}"
cells="${3:-2000}"
all="${4:-$(nproc)}"
work="$(mktemp -d "${TMPDIR:-/tmp}/wbr-batch-XXXXXX")"
trap 'rm -rf "$work"' EXIT
"$build/bench/wbr-bench-batch-tree" "$work/in" "$count" "$cells"
for format in md csv json html; do
  for jobs in 1 "$all"; do
    rm -rf "$work/out"
    printf '%-4s -j %-3s ' "$format" "$jobs"
    "$build/cli/wbr" convert --to "$format" -j "$jobs" -o "$work/out" "$work/in" 2>&1 | tail -1
  done
done
