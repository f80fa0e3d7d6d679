#!/usr/bin/env bash
# The main job: build the converter and its manual page, write the bundled
# sample workbook with the project's record builder, and convert it to CSV,
# JSON Lines, HTML and Markdown in out/.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
# The build tools and libraries alone; the tests' setup is scripts/setup.sh.
"$root/scripts/setup-build.sh"
jobs=$(nproc); [ "$jobs" -gt 8 ] && jobs=8
cmake -S "$root" -B "$root/build" -G Ninja >/dev/null
cmake --build "$root/build" -j "$jobs" --target wbr wbr-make-sample wbr-manual-page
mkdir -p out
wbr="$root/build/cli/wbr"
"$root/build/cli/wbr-make-sample" out/sample.wb2
"$root/build/cli/wbr-make-sample" --compound out/sample.wb3
"$wbr" sheets out/sample.wb2 out/sample.wb3
"$wbr" csv out/sample.wb2 -o out/sample.csv
"$wbr" json out/sample.wb3 -o out/sample.jsonl
"$wbr" html out/sample.wb2 -o out/sample.html
"$wbr" md out/sample.wb3 -o out/sample.md
echo "--- out/sample.csv"
cat out/sample.csv
echo "--- out/sample.md"
cat out/sample.md
echo "wrote out/sample.csv, out/sample.jsonl, out/sample.html and out/sample.md;"
echo "the manual page is build/cli/wbr.1 (man build/cli/wbr.1)"
