#!/usr/bin/env bash
# The installed tree as a user gets it: install into a temporary prefix, move
# that prefix elsewhere, and use the moved tree: wbr on the sample workbooks,
# both C API examples (pkg-config and find_package) and the bare plugin host
# built from the installed examples, the Python package when it was built,
# the man page, and the format registries (magic file and shared-mime-info
# package). Then the Debian packages: built as Debian builds them
# (scripts/build-deb.sh), checked by lintian (no error, no warning), their
# dependencies resolved by apt, unpacked with dpkg -x, a sample converted
# through their wbr and read through their Python package. Nothing installed
# may hold a path of this build.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build-install}"

fail() { echo "install-check: $*" >&2; exit 1; }
samples="${WBR_SAMPLES_DIR:-$root/../shared/samples}"

# /usr as the packages' prefix: the library folder is the multiarch one, as
# a Debian package has it.
"$root/scripts/build-deb.sh" "$build" >/dev/null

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
for sample in "$samples"/*.wb[123]; do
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
cat >"$work/cells.py" <<'PYTHON'
import sys
import wbreader
with wbreader.open(sys.argv[1]) as book:
    for sheet in book.sheets:
        for cell in sheet.cells():
            if cell.text is not None:
                print(f"{sheet.name}\t{cell.column}\t{cell.row}\t{cell.text}")
PYTHON
pythonDir="$prefix/lib/python3/dist-packages"
if [ -d "$pythonDir/wbreader" ]; then
  for book in "${books[@]}"; do
    PYTHONPATH="$pythonDir" /usr/bin/python3 "$work/cells.py" "$book" |
      cmp -s - <("$work/print_cells" "$book") || fail "the Python package differs on $book"
  done
fi

# The man page, compressed as Debian has it, renders without warnings.
MANWIDTH=80 man --warnings -l "$prefix/share/man/man1/wbr.1.gz" >"$work/wbr.txt" 2>"$work/man.err"
[ ! -s "$work/man.err" ] || { cat "$work/man.err"; fail "the man page renders with warnings"; }
grep -q "Quattro Pro workbooks" "$work/wbr.txt" || fail "the man page did not render"

# The format registries, as installed, name the workbooks by content.
"$root/scripts/identification-check.sh" "$prefix/share/wbreader/wbreader.magic" \
  "$prefix/share/mime/packages/wbreader.xml" "$build/cli/wbr-make-sample" "$build/cli/wbr" \
  "$samples" | tail -1

# The Debian packages, split as Debian splits a library.
debs=("$build"/deb/*.deb)
names=$(for deb in "${debs[@]}"; do dpkg-deb -f "$deb" Package; done | sort | tr '\n' ' ')
[ "$names" = "libwbreader-dev libwbreader1 python3-wbreader wbr " ] ||
  fail "the packages are $names"
deb_of() { ls "$build"/deb/"$1"_*.deb; }
for deb in "${debs[@]}"; do
  echo "package $(basename "$deb"): Depends: $(dpkg-deb -f "$deb" Depends)"
done
lintian --tag-display-limit 0 "${debs[@]}" >"$work/lintian.txt" 2>&1 || true
grep -v "running with root privileges" "$work/lintian.txt" || echo "lintian: no tags"
if grep -q '^[EW]: ' "$work/lintian.txt"; then fail "lintian reports errors or warnings"; fi
grep -q libgsf <<<"$(dpkg-deb -f "$(deb_of libwbreader1)" Depends)" ||
  fail "libwbreader1 does not depend on libgsf"
# wbr loads libxlsxwriter only to write XLSX, so dpkg-shlibdeps cannot see it.
for package in wbr python3-wbreader; do
  grep -q libxlsxwriter <<<"$(dpkg-deb -f "$(deb_of "$package")" Depends)" ||
    fail "$package does not depend on libxlsxwriter"
done
need="libwbreader1 (= $version)"
for package in libwbreader-dev wbr python3-wbreader; do
  grep -qF "$need" <<<"$(dpkg-deb -f "$(deb_of "$package")" Depends)" || fail "$package lacks $need"
done
python_version=$(/usr/bin/python3 -c 'import sys; print("%d.%d" % sys.version_info[:2])')
grep -qF "python3 (>= $python_version~)" <<<"$(dpkg-deb -f "$(deb_of python3-wbreader)" Depends)" ||
  fail "python3-wbreader does not depend on Python $python_version"
[ "$(dpkg-deb -f "$(deb_of python3-wbreader)" Recommends)" = python3-pandas ] ||
  fail "python3-wbreader does not recommend python3-pandas"
# Every output wbr writes (each subcommand but sheets and convert) is in
# every package's description.
outputs=$("$build/cli/wbr" --help | sed -n '/^Subcommands:/,/^$/p' | awk 'NF && !/:$/ {print $1}' |
  grep -v -x -e sheets -e convert)
[ -n "$outputs" ] || fail "no outputs in wbr --help"
for deb in "${debs[@]}"; do
  # Read whole first: grep -q ends at its first match, and the writer's
  # broken pipe would fail the pipeline under pipefail.
  description=$(dpkg-deb -f "$deb" Description)
  for output in $outputs; do
    grep -q "^ *wbr $output " <<<"$description" ||
      fail "the description of $(basename "$deb") does not name wbr $output"
  done
done
# apt finds every dependency (a simulation: nothing is installed).
apt-get install -s "${debs[@]}" >"$work/apt.txt" 2>&1 || { cat "$work/apt.txt"; fail "apt cannot install the packages"; }

# Unpacked together, the packages' wbr and Python package work.
for deb in "${debs[@]}"; do dpkg -x "$deb" "$work/root"; done
"$work/root/usr/bin/wbr" csv "$work/sample.wb3" -o "$work/deb.csv"
"$build/cli/wbr" csv "$work/sample.wb3" -o "$work/expected.csv"
cmp -s "$work/deb.csv" "$work/expected.csv" || fail "the packaged wbr differs"
env -u WBR_MODULE -u WBR_OLE_LIBRARY PYTHONPATH="$work/root/usr/lib/python3/dist-packages" \
  /usr/bin/python3 "$work/cells.py" "$work/sample.wb3" | cmp -s - <("$work/print_cells" "$work/sample.wb3") ||
  fail "the packaged Python package differs"
echo "install-check: the moved tree, the examples, the man page, the registries and the packages work"
