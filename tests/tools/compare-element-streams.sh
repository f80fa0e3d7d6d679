#!/usr/bin/env bash
# Compares the element streams of two builds of the reader, to show that a
# change leaves them alone (or to see what it changes). Each build's
# wbr-element-dump writes every element, field by field and byte by byte, of
# the record-builder workbooks with their truncations and byte changes, and of
# the sample workbooks with theirs; the two dumps must be the same.
#
#   tests/tools/compare-element-streams.sh BEFORE_BUILD AFTER_BUILD [SAMPLES_DIR]
#
# Both builds must have the same pointer width: fields a reader leaves alone
# hold what earlier elements wrote, at places that differ between widths.
# SAMPLES_DIR defaults to the build's default, ../shared/samples beside the
# repository; without it only the built workbooks are compared.
set -euo pipefail
if [ $# -lt 2 ]; then
  sed -n '2,13p' "$0" | sed 's/^# \{0,1\}//'
  exit 2
fi
root="$(cd "$(dirname "$0")/../.." && pwd)"
samples="${3:-$root/../shared/samples}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

dump_all() {  # dump_all BUILD OUT
  local tool="$1/tests/wbr-element-dump"
  if [ ! -x "$tool" ]; then
    echo "no $tool: build the target wbr-element-dump" >&2
    exit 2
  fi
  "$tool" --built >"$2"
  if [ -d "$samples" ]; then
    local sample
    for sample in "$samples"/*.wb1 "$samples"/*.wb2 "$samples"/*.wb3; do
      [ -e "$sample" ] || continue
      "$tool" "$sample" >>"$2"
      "$tool" --variants "$sample" >>"$2"
    done
  fi
}

dump_all "$1" "$work/before"
dump_all "$2" "$work/after"
if cmp -s "$work/before" "$work/after"; then
  echo "element streams identical ($(wc -l <"$work/after") lines$([ -d "$samples" ] || echo ', no samples'))"
  exit 0
fi
echo "element streams differ:"
diff "$work/before" "$work/after" | head -40
exit 1
