#!/usr/bin/env bash
# Valgrind memcheck over the sample workbooks through the built wbr tool:
# sheets, csv (every sheet), json and html of each sample. Exits non-zero on
# any memory error and on any definite or indirect leak; "possibly lost" and
# "still reachable" blocks (GLib's and libgsf's one-time type and log
# set-up) are not counted, and no suppression file is needed for them.
#   scripts/memcheck.sh BUILD_DIR
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:?usage: scripts/memcheck.sh BUILD_DIR}"
case "$build" in /*) ;; *) build="$root/$build" ;; esac
samples="$root/../shared/samples"
wbr="$build/cli/wbr"

if [ ! -d "$samples" ]; then
  echo "memcheck: no samples folder at $samples, skipped"
  exit 0
fi
if [ ! -x "$wbr" ]; then
  echo "memcheck: $wbr not built" >&2
  exit 1
fi
command -v valgrind >/dev/null || { echo "memcheck: valgrind not installed" >&2; exit 1; }

out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
memcheck=(valgrind -q --error-exitcode=99 --leak-check=full
          --show-leak-kinds=definite,indirect --errors-for-leak-kinds=definite,indirect
          --track-origins=yes --num-callers=30)

failed=0
checked=0
run() {  # run NAME ARGS...: the tool under memcheck; its own result is not judged here
  local name="$1"; shift
  local status=0
  "${memcheck[@]}" --log-file="$out/$name.vg" "$wbr" "$@" >"$out/$name.stdout" 2>"$out/$name.stderr" \
    || status=$?
  checked=$((checked + 1))
  if [ "$status" -eq 99 ] || [ -s "$out/$name.vg" ]; then
    failed=1
    echo "memcheck: errors in wbr $*"
    cat "$out/$name.vg"
  fi
}

shopt -s nullglob
for sample in "$samples"/*.wb1 "$samples"/*.wb2 "$samples"/*.wb3; do
  base="$(basename "$sample")"
  run "$base.sheets" sheets "$sample"
  mkdir -p "$out/$base.csv.d"
  run "$base.csv" csv "$sample" --all "$out/$base.csv.d"
  run "$base.json" json "$sample" -o "$out/$base.json"
  run "$base.html" html "$sample" -o "$out/$base.html"
  run "$base.md" md "$sample" -o "$out/$base.md"
done

# wbr convert over the whole folder, its worker processes traced too.
convert_status=0
"${memcheck[@]}" --trace-children=yes --log-file="$out/convert.%p.vg" "$wbr" convert -j 2 \
  --to csv -o "$out/convert" "$samples" >"$out/convert.stdout" 2>"$out/convert.stderr" \
  || convert_status=$?
checked=$((checked + 1))
for log in "$out"/convert.*.vg; do
  if [ "$convert_status" -eq 99 ] || [ -s "$log" ]; then
    failed=1
    echo "memcheck: errors in wbr convert over the samples"
    cat "$log"
  fi
done

if [ "$failed" -ne 0 ]; then
  echo "memcheck: FAILED"
  exit 1
fi
echo "memcheck: $checked runs of wbr over the samples, no errors and no leaks"
