#!/usr/bin/env bash
# Quattro Pro workbooks named by their content through both format
# registries: file(1) with the magic file, and the shared-mime-info package
# through update-mime-database and xdg-mime, as the generic desktop
# (mimetype) and GNOME (gio) read it. Every file is copied to one named
# "input" first, so that no name helps. The workbooks: the project's sample
# as .wb2 and .wb3, the .wb3 with its workbook stream renamed NOVELL_MAIN, and
# the real ones when the samples folder is there. Files that begin alike (a
# Lotus 1-2-3 opening record, a longer type-0 record, another compound file)
# must not be named.
#
#   identification-check.sh [--skip-missing-tools] MAGIC MIME_PACKAGE MAKE_SAMPLE WBR [SAMPLES]
#
# --skip-missing-tools exits with 77 (skipped) when a tool is not installed.
set -euo pipefail

fail() { echo "identification-check: $*" >&2; exit 1; }

skip_missing=0
if [ "${1:-}" = --skip-missing-tools ]; then skip_missing=1; shift; fi
[ $# -ge 4 ] || fail "usage: $0 [--skip-missing-tools] MAGIC MIME_PACKAGE MAKE_SAMPLE WBR [SAMPLES]"
magic="$1" mime_package="$2" make_sample="$3" wbr="$4" samples="${5:-}"
type=application/x-quattropro

for tool in file update-mime-database xdg-mime mimetype gio python3; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    if [ "$skip_missing" = 1 ]; then echo "identification-check: no $tool, skipped"; exit 77; fi
    fail "$tool is not installed (scripts/setup.sh installs it)"
  fi
done

work="$(mktemp -d /tmp/wbr-identification-XXXXXX)"
trap 'rm -rf "$work"' EXIT

# The shared-mime-info package in a data folder of its own, over the
# system's database, whose Lotus, cursor and compound-file rules compete.
mkdir -p "$work/data/mime/packages"
cp "$mime_package" "$work/data/mime/packages/"
update-mime-database "$work/data/mime" >"$work/update.log" 2>&1 ||
  { cat "$work/update.log"; fail "update-mime-database failed"; }
if grep -v -e "is not in the search path" -e "^$" -e "^- " -e "set by the XDG" \
     -e "environment variables" -e "able to find it" -e "directories currently searched" \
     "$work/update.log"; then
  fail "update-mime-database warns about the package"
fi
xdg_type() {  # xdg_type DESKTOP FILE
  env -u KDE_FULL_SESSION -u GNOME_DESKTOP_SESSION_ID -u MATE_DESKTOP_SESSION_ID \
    XDG_DATA_HOME="$work/data" XDG_DATA_DIRS=/usr/share XDG_CURRENT_DESKTOP="$1" \
    DBUS_SESSION_BUS_ADDRESS=disabled: xdg-mime query filetype "$2" 2>/dev/null
}

# The workbooks, each with its kind (wb1, wb2, wb3).
"$make_sample" "$work/sample.wb2" >/dev/null
"$make_sample" --compound "$work/sample.wb3" >/dev/null
# The same compound file with its workbook stream named NOVELL_MAIN: the
# directory entry's name (UTF-16LE, NUL-ended) and its byte count.
python3 - "$work/sample.wb3" "$work/novell.wb3" <<'PYTHON'
import struct, sys
data = bytearray(open(sys.argv[1], "rb").read())
old, new = "PerfectOffice_MAIN\0".encode("utf-16-le"), "NOVELL_MAIN\0".encode("utf-16-le")
at = data.find(old)
assert at > 0 and at % 128 == 0, "no directory entry PerfectOffice_MAIN"
data[at:at + 64] = new.ljust(64, b"\0")
struct.pack_into("<H", data, at + 64, len(new))
open(sys.argv[2], "wb").write(data)
PYTHON
"$wbr" sheets "$work/novell.wb3" >/dev/null || fail "the NOVELL_MAIN copy is not a readable workbook"
books=("wb2 $work/sample.wb2" "wb3 $work/sample.wb3" "wb3 $work/novell.wb3")
if [ -n "$samples" ] && [ -d "$samples" ]; then
  for sample in "$samples"/*.wb[123]; do
    [ -f "$sample" ] && books+=("${sample##*.} $sample")
  done
else
  echo "identification-check: no samples folder; the built workbooks only"
fi

# Files of other kinds that open alike: a Lotus 1-2-3 beginning-of-file
# record (version 0x0406), a type-0 record with the version word 0x1002 and
# a longer body, as later Lotus files have, and a compound file whose stream
# has another name.
printf '\0\0\2\0\6\4\6\0\10\0\0\0\0\0' >"$work/lotus.wk1"
head -c 64 /dev/zero >>"$work/lotus.wk1"
printf '\0\0\32\0\2\20\4\4' >"$work/long-opening.bin"
head -c 64 /dev/zero >>"$work/long-opening.bin"
python3 - "$work/sample.wb3" "$work/other.cfb" <<'PYTHON'
import sys
data = open(sys.argv[1], "rb").read()
old = "PerfectOffice_MAIN\0".encode("utf-16-le")
open(sys.argv[2], "wb").write(data.replace(old, "PerfectOffice_MAIX\0".encode("utf-16-le")))
PYTHON
others=("$work/lotus.wk1" "$work/long-opening.bin" "$work/other.cfb")

# The system's magic after ours: ours must answer first. file(1) reads
# compound files with its own parser before any rule; -e cdf leaves them to
# the rules.
system_magic=/usr/share/misc/magic
for entry in "${books[@]}"; do
  kind="${entry%% *}" book="${entry#* }"
  cp "$book" "$work/input"
  want="Quattro Pro for Windows spreadsheet, ${kind^^}"
  for input in "$book" "$work/input"; do
    if [ "$kind" != wb3 ]; then
      got=$(file -b -m "$magic" "$input")
      [ "$got" = "$want" ] || fail "file -m names $input ($book) \"$got\""
    fi
    got=$(file -b -e cdf -m "$magic:$system_magic" "$input")
    [ "$got" = "$want" ] || fail "file -e cdf -m names $input ($book) \"$got\""
    got=$(file -b -e cdf --mime-type -m "$magic" "$input")
    [ "$got" = "$type" ] || fail "file --mime-type gives $got for $input ($book)"
    got=$(file -b -e cdf --extension -m "$magic" "$input")
    [ "$got" = "$kind" ] || fail "file --extension gives $got for $input ($book)"
    for desktop in X-Generic GNOME; do
      got=$(xdg_type "$desktop" "$input")
      [ "$got" = "$type" ] || fail "xdg-mime ($desktop) gives $got for $input ($book)"
    done
  done
  echo "identified $book as $kind, also as input: file, mimetype and gio"
done

for other in "${others[@]}"; do
  cp "$other" "$work/input"
  for input in "$other" "$work/input"; do
    got=$(file -b -e cdf -m "$magic:$system_magic" "$input")
    case "$got" in *Quattro*) fail "file names $(basename "$other") \"$got\"" ;; esac
    for desktop in X-Generic GNOME; do
      got=$(xdg_type "$desktop" "$input")
      [ "$got" != "$type" ] || fail "xdg-mime ($desktop) names $(basename "$other") $type"
    done
  done
done
echo "identification-check: ${#books[@]} workbooks named, ${#others[@]} other files not"
