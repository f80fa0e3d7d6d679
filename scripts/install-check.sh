#!/usr/bin/env bash
# The installed tree as a user gets it: install into a temporary prefix, move
# that prefix elsewhere, and use the moved tree: wbr on the sample workbooks,
# both C API examples (pkg-config and find_package) and the bare plugin host
# built from the installed examples, the Python package when it was built,
# and the man page. Then the Debian package: built with CPack, unpacked with
# dpkg -x, a sample converted through its wbr. Nothing installed may hold a
# path of this build.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build-install}"
jobs=$(nproc); [ "$jobs" -gt 8 ] && jobs=8

fail() { echo "install-check: $*" >&2; exit 1; }

# /usr as the package's prefix: the library folder is the multiarch one, as
# a Debian package has it.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_INSTALL_PREFIX=/usr -DWBR_TESTS=OFF \
  -DWBR_BENCH=OFF >/dev/null
cmake --build "$build" -j "$jobs"

work="$(mktemp -d /tmp/wbr-install-check-XXXXXX)"
trap 'rm -rf "$work"' EXIT
cmake --install "$build" --prefix "$work/first" >/dev/null
mv "$work/first" "$work/moved"
prefix="$work/moved"
echo "installed files:"
(cd "$prefix" && find . -mindepth 1 \( -type f -o -type l \) | sort | sed 's|^\./|  |')

# No path of the source, the build or the first prefix, in text or binaries.
if grep -rlF -e "$root/" -e "$build" -e "$work/first" "$prefix"; then
  fail "the files above hold a path of this build"
fi

version=$(sed -n 's/^project(wbreader VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
[ "$("$prefix/bin/wbr" --version)" = "wbr $version" ] || fail "wbr --version is not wbr $version"

# The workbooks: the project's sample, plain and compound, and the real ones.
"$build/cli/wbr-make-sample" "$work/sample.wb2"
"$build/cli/wbr-make-sample" --compound "$work/sample.wb3"
books=("$work/sample.wb2" "$work/sample.wb3")
for sample in "$root"/../shared/samples/*.wb[123]; do
  [ -f "$sample" ] && books+=("$sample")
done

# The moved wbr converts as the build tree's does.
for book in "${books[@]}"; do
  "$build/cli/wbr" json "$book" -o "$work/expected.jsonl"
  "$prefix/bin/wbr" json "$book" -o "$work/moved.jsonl"
  cmp -s "$work/expected.jsonl" "$work/moved.jsonl" || fail "moved wbr differs on $book"
done
# The option and the environment still choose the module.
if WBR_MODULE="$work/none.so" "$prefix/bin/wbr" sheets "$work/sample.wb2" 2>/dev/null; then
  fail "WBR_MODULE is not honoured"
fi
module=$(find "$prefix" -name libwbreader.so.1)
WBR_MODULE="$work/none.so" "$prefix/bin/wbr" --module "$module" sheets "$work/sample.wb2" >/dev/null

[ -f "$prefix/share/wbreader/schema/json-lines.schema.json" ] || fail "the JSON Schema is not installed"

# The examples, as installed, built against the moved tree only.
examples="$prefix/share/doc/wbreader/examples"
pcdir=$(dirname "$(find "$prefix" -name wbreader.pc)")
export PKG_CONFIG_PATH="$pcdir"
libdir=$(pkg-config --variable=libdir wbreader)
cc -std=c11 -Wall -Wextra -Werror "$examples/print_cells.c" -o "$work/print_cells" \
  $(pkg-config --cflags --libs wbreader) -Wl,-rpath,"$libdir"
cc -std=c11 -Wall -Wextra -Werror "$examples/cell_values.c" -o "$work/cell_values" \
  $(pkg-config --cflags --libs wbreader) -Wl,-rpath,"$libdir"
"$work/cell_values" "$work/sample.wb2" | grep -q "$(printf 'Schedule\tA2\tdate\t2024-01-01\t01-Jan-24')" ||
  fail "cell_values does not give the sample's dates"
cmake -S "$examples" -B "$work/examples" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_C_FLAGS="-Wall -Wextra -Werror" >/dev/null
cmake --build "$work/examples" >/dev/null
for book in "${books[@]}"; do
  "$work/print_cells" "$book" >"$work/cells.txt"
  [ -s "$work/cells.txt" ] || fail "print_cells printed nothing for $book"
  "$work/examples/print_cells" "$book" | cmp -s - "$work/cells.txt" ||
    fail "the CMake-built print_cells differs on $book"
  # The plugin host prints the module's own Windows-1252 texts.
  "$work/examples/plugin_host" "$(pkg-config --variable=module wbreader)" "$book" \
    "$(pkg-config --variable=olelibrary wbreader)" | iconv -f CP1252 -t UTF-8 |
    cmp -s - "$work/cells.txt" || fail "plugin_host differs from print_cells on $book"
done
if "$work/print_cells" "$work/none.wb2" 2>"$work/error.txt"; then fail "print_cells read no file"; fi
grep -q "cannot open the file" "$work/error.txt" || fail "print_cells gave no reason"

# The Python package, when it was built, reads the same cells from the moved
# tree.
pythonDir="$prefix/lib/python3/dist-packages"
if [ -d "$pythonDir/wbreader" ]; then
  cat >"$work/cells.py" <<'PYTHON'
import sys
import wbreader
with wbreader.open(sys.argv[1]) as book:
    for sheet in book.sheets:
        for cell in sheet.cells():
            if cell.text is not None:
                print(f"{sheet.name}\t{cell.column}\t{cell.row}\t{cell.text}")
PYTHON
  for book in "${books[@]}"; do
    PYTHONPATH="$pythonDir" /usr/bin/python3 "$work/cells.py" "$book" |
      cmp -s - <("$work/print_cells" "$book") || fail "the Python package differs on $book"
  done
fi

# The man page renders without warnings.
MANWIDTH=80 man --warnings -l "$prefix/share/man/man1/wbr.1" >"$work/wbr.txt" 2>"$work/man.err"
[ ! -s "$work/man.err" ] || { cat "$work/man.err"; fail "the man page renders with warnings"; }
grep -q "Quattro Pro workbooks" "$work/wbr.txt" || fail "the man page did not render"

# The Debian package: its dependencies, and a sample through its own wbr.
(cd "$build" && cpack -G DEB -B "$work/deb" >/dev/null)
deb=$(find "$work/deb" -maxdepth 1 -name '*.deb')
[ -n "$deb" ] || fail "cpack made no .deb"
echo "package $(basename "$deb"): Depends: $(dpkg-deb -f "$deb" Depends)"
dpkg-deb -f "$deb" Depends | grep -q libgsf || fail "the package does not depend on libgsf"
dpkg -x "$deb" "$work/root"
"$work/root/usr/bin/wbr" csv "$work/sample.wb3" -o "$work/deb.csv"
"$build/cli/wbr" csv "$work/sample.wb3" -o "$work/expected.csv"
cmp -s "$work/deb.csv" "$work/expected.csv" || fail "the packaged wbr differs"
echo "install-check: the moved tree, the examples, the man page and the package work"
