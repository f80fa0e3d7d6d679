#!/usr/bin/env bash
# Bounded fuzzing: builds the fuzz configuration, writes the seed corpora,
# runs every target for SECONDS (default 60) side by side, prints how many
# inputs each one ran, and fails on any finding.
#   fuzz/run.sh [SECONDS]
# WBR_FUZZ_BUILD   build folder (default build-hostile-fuzz beside this script's repo)
# WBR_FUZZ_WORKERS worker processes per target (default 1; more uses -fork):
#                  one number for every target, or per target as in
#                  "plain=2 compound_stream=4 compound_file=3 format=1 writers=2"
# WBR_FUZZ_TARGETS targets to run (default: plain compound_stream compound_file format
#                  writers; writers reads each input as wbr does, with the host's own
#                  limits, and runs every writer of wbr over it)
# After the fuzzing, every target runs once more over its corpus and seeds
# with the host's own pool and its default limit (the fuzzing uses a small one).
set -euo pipefail
seconds="${1:-60}"
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${WBR_FUZZ_BUILD:-$root/build-hostile-fuzz}"
workerSpec="${WBR_FUZZ_WORKERS:-1}"
read -r -a targets <<<"${WBR_FUZZ_TARGETS:-plain compound_stream compound_file format writers}"
samples="$root/../shared/samples"

jobs=$(nproc)
[ "$jobs" -gt 8 ] && jobs=8
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DWBR_FUZZ=ON -DWBR_TESTS=OFF -DWBR_BENCH=OFF >/dev/null
cmake --build "$build" -j "$jobs" --target fuzz_make_seeds $(printf 'fuzz_%s ' "${targets[@]}")

# Seeds are written afresh each time; the corpora the fuzzer grows are kept
# in the build folder between runs. Nothing is written into the repository.
work="$build/fuzz-run"
rm -rf "$work/seeds" "$work/logs"
mkdir -p "$work/seeds" "$work/logs" "$work/findings"
if [ -d "$samples" ]; then
  "$build/fuzz/fuzz_make_seeds" "$work/seeds" "$samples"
else
  "$build/fuzz/fuzz_make_seeds" "$work/seeds"
fi

workersOf() {  # workersOf TARGET
  local item
  for item in $workerSpec; do
    case "$item" in
      "$1"=*) echo "${item#*=}"; return ;;
      *=*) ;;
      *) echo "$item"; return ;;
    esac
  done
  echo 1
}
dictionary() { [ "$1" = format ] && echo "$root/fuzz/format.dict" || echo "$root/fuzz/workbook.dict"; }
pids=()
for target in "${targets[@]}"; do
  mkdir -p "$work/corpus/$target"
  rm -f "$work/findings/$target-"*
  args=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536
        -dict="$(dictionary "$target")" -artifact_prefix="$work/findings/$target-"
        -print_final_stats=1)
  workers="$(workersOf "$target")"
  [ "$workers" -gt 1 ] && args+=(-fork="$workers")
  ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:symbolize=1" \
  UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
    "$build/fuzz/fuzz_$target" "${args[@]}" "$work/corpus/$target" "$work/seeds/$target" \
    >"$work/logs/$target.log" 2>&1 &
  pids+=($!)
done

failed=0
for i in "${!targets[@]}"; do
  target="${targets[$i]}"
  status=0
  wait "${pids[$i]}" || status=$?
  log="$work/logs/$target.log"
  runs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" | tail -1 | awk '{print $2}' || true)
  # Fork mode reports its totals on its progress lines.
  [ -z "$runs" ] && runs=$(grep -o '^#[0-9]*' "$log" | tail -1 | tr -d '#' || true)
  findings=$(find "$work/findings" -name "$target-*" -type f | wc -l)
  # Fork mode counts the inputs that ran out of memory or time or crashed.
  counted=$(grep -o 'oom/timeout/crash: [0-9]*/[0-9]*/[0-9]*' "$log" | tail -1 | awk '{print $2}' \
    | tr '/' '+' || true)
  [ -n "$counted" ] && [ $((counted)) -gt "$findings" ] && findings=$((counted))
  printf 'fuzz %-16s %12s executions in %ss, exit %d, %d finding(s)\n' \
    "$target" "${runs:-?}" "$seconds" "$status" "$findings"
  if [ "$status" -ne 0 ] || [ "$findings" -ne 0 ]; then
    failed=1
    echo "---- $log (tail)"
    tail -n 60 "$log"
    find "$work/findings" -name "$target-*" -type f -printf '  finding: %p\n'
  fi
done

# One pass over what the fuzzing found, under the pool a real host has.
for target in "${targets[@]}"; do
  # format has no pool; writers runs with the host's own pool throughout.
  [ "$target" = format ] || [ "$target" = writers ] && continue
  log="$work/logs/$target-host-pool.log"
  status=0
  WBR_FUZZ_HOST_DEFAULT_POOL=1 ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:symbolize=1" \
  UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
    "$build/fuzz/fuzz_$target" -runs=0 -timeout=30 -rss_limit_mb=2048 -max_len=65536 \
    -artifact_prefix="$work/findings/$target-host-pool-" \
    "$work/corpus/$target" "$work/seeds/$target" >"$log" 2>&1 || status=$?
  inputs=$(grep -o 'INITED.*' "$log" | head -1 || true)
  printf 'fuzz %-16s one pass with the host pool, exit %d (%s)\n' "$target" "$status" "$inputs"
  if [ "$status" -ne 0 ]; then
    failed=1
    echo "---- $log (tail)"
    tail -n 60 "$log"
  fi
done
exit "$failed"
