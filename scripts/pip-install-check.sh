#!/usr/bin/env bash
# The Python package installed the Python way: `pip install .` from the
# source tree, offline (--no-build-isolation --no-index: Debian's pip and
# build tools, nothing fetched), into a fresh virtual environment over the
# system's site packages and into a user's site (~/.local; here a
# PYTHONUSERBASE of its own), each imported from outside the source tree and
# reading built workbooks as wbr does. Then uninstalled from the virtual
# environment, which must leave nothing of it.
#
#   pip-install-check.sh BUILD    (BUILD: a build with wbr and wbr-make-sample)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:?usage: $0 BUILD}"
jobs=$(nproc); [ "$jobs" -gt 8 ] && jobs=8

fail() { echo "pip-install-check: $*" >&2; exit 1; }

work="$(mktemp -d /tmp/wbr-pip-check-XXXXXX)"
trap 'rm -rf "$work"' EXIT
"$build/cli/wbr-make-sample" "$work/sample.wb2"
"$build/cli/wbr-make-sample" --compound "$work/sample.wb3"
for book in sample.wb2 sample.wb3; do
  "$build/cli/wbr" csv --ragged "$work/$book" -o "$work/$book.csv"
done

# Every sheet's rows, written as wbr csv writes them, and where the package
# and its libraries are.
cat >"$work/read.py" <<'PYTHON'
import csv, io, sys
import wbreader
print(wbreader.__file__, *wbreader.library_paths())
for book in sys.argv[1:]:
    with wbreader.open(book) as workbook:
        out = io.StringIO()
        csv.writer(out, lineterminator="\r\n").writerows(workbook.sheets[0].to_rows())
    with open(book + ".csv", newline="", encoding="utf-8") as f:
        if out.getvalue() != f.read():
            sys.exit(f"{book}: the rows differ from wbr csv")
PYTHON

# The one CMake build both installs share (the second rebuilds nothing).
pip_options=(--no-build-isolation --no-index --quiet --root-user-action=ignore --config-settings "build-dir=$work/build")
export CMAKE_BUILD_PARALLEL_LEVEL="$jobs"
unset WBR_MODULE WBR_OLE_LIBRARY

check_import() {  # check_import SITE PYTHON [env...]: imported from SITE, libraries inside it
  local site="$1" python="$2"; shift 2
  local found
  found=$(cd / && env "$@" "$python" "$work/read.py" "$work/sample.wb2" "$work/sample.wb3") ||
    fail "reading through the package installed in $site failed"
  for path in $found; do
    case "$path" in "$site"/wbreader/*) ;; *) fail "$path is not in $site/wbreader" ;; esac
  done
  echo "pip-install-check: imported from $site: $found"
}

/usr/bin/python3 -m venv --system-site-packages "$work/venv"
(cd "$root" && "$work/venv/bin/pip" install "${pip_options[@]}" .) || fail "pip install into a venv failed"
venv_site=$("$work/venv/bin/python" -c 'import sysconfig; print(sysconfig.get_path("platlib"))')
check_import "$venv_site" "$work/venv/bin/python"
# The system's pandas, through --system-site-packages.
(cd / && "$work/venv/bin/python" -c \
  "import sys, wbreader; f = wbreader.read(sys.argv[1]); assert f.columns[0] == 'Region' and f.iloc[0, 0] == 'North' and f['Q1'].dtype == 'float64'" "$work/sample.wb3") ||
  fail "no DataFrame from the venv's package"

mkdir -p "$work/user"
(cd "$root" && PYTHONUSERBASE="$work/user" /usr/bin/python3 -m pip install --user \
  --break-system-packages "${pip_options[@]}" .) || fail "pip install --user failed"
user_site=$(PYTHONUSERBASE="$work/user" /usr/bin/python3 -m site --user-site)
check_import "$user_site" /usr/bin/python3 PYTHONUSERBASE="$work/user"

"$work/venv/bin/pip" uninstall --yes --quiet wbreader
left=$(find "$venv_site" -maxdepth 1 -name 'wbreader*')
[ -z "$left" ] || fail "pip uninstall left $left"
echo "pip-install-check: pip install . works in a venv and in the user's site"
