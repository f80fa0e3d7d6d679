#!/usr/bin/env bash
# The Windows build under wine32, against the Linux builds:
#   win32-check.sh LINUX_BUILD LINUX32_BUILD WIN32_BUILD
# (LINUX32_BUILD needs only wbr, wbreader and cfstore built.)
# - the export tables of wbreader.dll (wbrGetSheetReaderInterface, ordinal
#   10, nothing else) and cfstore.dll (GetOLEInterface, ordinal 26), and that
#   the three files import only the system's own DLLs;
# - wbr.exe's sheets, csv (every sheet), json, html and md outputs, exit
#   status and messages, byte for byte equal to the 32-bit Linux wbr's, and
#   sheets, csv, md and messages to the native Linux wbr's, over every sample
#   workbook and over workbooks written by the record builder: plain and
#   compound under both workbook stream names, cut and damaged ones (among
#   them the crafted compound files on which the two compound-file helpers,
#   libgsf's and ole32's, must give the same answer). (The JSON of a
#   cell without attributes shows the bytes that the element record held
#   before, whose places depend on the width of a pointer: only builds of
#   one width agree there.);
# - wbr.exe csv - reading each workbook from standard input (a file and a
#   pipe) as from the file;
# - wbr.exe convert -j 2 --to csv of a folder tree of all of them, run from
#   a folder with a blank in its name: the same files, bytes, status and
#   counts as the Linux wbr convert's;
# - the bare C host reading workbooks through wbreader.dll by ordinal 10;
# - that no output is written over a workbook being read, by another name,
#   a hard link, or a redirection of standard output;
# - the system's Windows-1252 case conversion against the Linux host's table;
# - that loading and unloading the DLLs leaves nothing in the heaps;
# - wbr.exe loads its DLLs from its own folder only.
# One wine prefix and one wine server serve the whole run.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
linux="$(cd "$1" && pwd)"
linux32="$(cd "$2" && pwd)"
win="$(cd "$3" && pwd)"
samples="$root/../shared/samples"
objdump=i686-w64-mingw32-objdump

failures=0
fail() { echo "win32-check: FAIL: $*"; failures=$((failures + 1)); }

echo "-- export and import tables"
python3 - "$objdump" "$win" <<'PY' || failures=$((failures + 1))
import re, subprocess, sys
objdump, folder = sys.argv[1], sys.argv[2]
# bcrypt.dll: Windows' own hashes (CNG), for the ingest report's SHA-256.
system = {"bcrypt.dll", "kernel32.dll", "msvcrt.dll", "ole32.dll", "shell32.dll", "user32.dll"}
def tables(name):
    text = subprocess.run([objdump, "-p", f"{folder}/{name}"], capture_output=True, text=True,
                          check=True).stdout
    base = re.search(r"Ordinal Base (\d+)", text)
    ordinals = {}
    names = {}
    section = None
    for line in text.splitlines():
        if line.startswith("Export Address Table --"): section = "address"; continue
        if line.startswith("[Ordinal/Name Pointer] Table"): section = "names"; continue
        if not line.strip(): section = None; continue
        m = re.match(r"\s+\[\s*(\d+)\]\s+(.*)", line)
        if m and section == "address":
            o = re.match(r"\+base\[\s*(\d+)\]", m.group(2))
            ordinals[int(m.group(1))] = int(o.group(1))
        elif m and section == "names":
            names[m.group(2).strip()] = int(m.group(1))
    exports = {n: ordinals.get(i) for n, i in names.items()}
    imports = sorted(set(re.findall(r"DLL Name: (\S+)", text)))
    return exports, imports, len(ordinals)
ok = True
for dll, want in (("wbreader.dll", {"wbrGetSheetReaderInterface": 10}),
                  ("cfstore.dll", {"GetOLEInterface": 26}), ("wbr.exe", {})):
    exports, imports, count = tables(dll)
    print(f"{dll}: exports {exports or 'nothing'}; imports {' '.join(imports)}")
    if exports != want or count != len(want):
        print(f"win32-check: FAIL: {dll} exports {exports} ({count} entries), not {want}"); ok = False
    foreign = [i for i in imports if i.lower() not in system]
    if foreign or (dll == "wbreader.dll" and
                   {i.lower() for i in imports} != {"kernel32.dll", "msvcrt.dll"}):
        print(f"win32-check: FAIL: {dll} imports {imports}"); ok = False
sys.exit(0 if ok else 1)
PY

export WINEPREFIX="${WBR_WINEPREFIX:-$win/wineprefix}" WINEARCH=win32 WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=" DISPLAY=
work="$(mktemp -d)"
cleanup() { wineserver -k 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT
started=$SECONDS
mkdir -p "$WINEPREFIX"
wineserver -p 2>/dev/null || true  # stays up between the runs below
wineboot -u >/dev/null 2>&1 || true
echo "-- wine prefix ready in $((SECONDS - started)) s"

cd "$work"
mkdir fixtures
"$linux/tests/win32/wbr-win32-fixtures" fixtures
books=(fixtures/*)
if [ -d "$samples" ]; then
  ln -s "$samples" samples
  for f in samples/*; do case "$f" in *.wb1|*.wb2|*.wb3|*.qpw) books+=("$f");; esac; done
else
  echo "-- no samples folder beside the repository; built workbooks only"
fi
# A decoy in the current folder, which wbr.exe must never load.
printf 'not a library' > cfstore.dll

run() {  # run SIDE NAME ARGS...: output in SIDE-NAME.out/.err/.rc
  local side="$1" name="$2"; shift 2
  local rc=0
  case "$side" in
    linux) "$linux/cli/wbr" "$@" >"$side-$name.out" 2>"$side-$name.err" || rc=$? ;;
    linux32) "$linux32/cli/wbr" "$@" >"$side-$name.out" 2>"$side-$name.err" || rc=$? ;;
    win) wine "$win/wbr.exe" "$@" >"$side-$name.out" 2>"$side-$name.err" || rc=$? ;;
  esac
  echo "$rc" >"$side-$name.rc"
}

same() {  # same SIDE NAME WHAT: that Linux side and the Windows side agree
  local side="$1" name="$2" what="$3" part
  for part in out err rc; do
    if ! cmp -s "$side-$name.$part" "win-$name.$part"; then
      fail "$what: the $part differs from the $side build's"
      diff <(od -c "$side-$name.$part" | head -20) <(od -c "win-$name.$part" | head -20) | head -10
    fi
  done
}

compare() {  # compare NAME WHAT ARGS...: wbr ARGS on every side
  local name="$1" what="$2"; shift 2
  run win "$name" "$@"
  run linux32 "$name" "$@"
  same linux32 "$name" "$what"
}

started=$SECONDS
compared=0
for book in "${books[@]}"; do
  key="$(basename "$book")"
  for command in sheets json html md; do
    compare "$key-$command" "wbr $command $book" "$command" "$book"
  done
  for command in sheets md; do
    run linux "$key-$command" "$command" "$book"
    same linux "$key-$command" "wbr $command $book"
  done
  # The first sheet as CSV from the file and from standard input: the same
  # bytes, the same failure (named "standard input").
  run win "$key-csv1" csv "$book"
  sed -i "s|^wbr: $book:|wbr: standard input:|" "win-$key-csv1.err"
  wine "$win/wbr.exe" csv - <"$book" >"stdin-$key-csv1.out" 2>"stdin-$key-csv1.err" &&
    echo 0 >"stdin-$key-csv1.rc" || echo $? >"stdin-$key-csv1.rc"
  same stdin "$key-csv1" "wbr csv - <$book"
  # Every sheet as CSV, through the atomic output into a folder per side.
  for side in win linux32 linux; do
    run "$side" "$key-csv" csv --all "$side-$key.csv.d" "$book"
    sed -i "s|^$side-|out-|; s|\\\\|/|g" "$side-$key-csv.out"
  done
  for side in linux32 linux; do
    same "$side" "$key-csv" "wbr csv --all $book"
    if [ -d "$side-$key.csv.d" ] && ! diff -r "$side-$key.csv.d" "win-$key.csv.d" >/dev/null; then
      fail "wbr csv --all $book: the CSV files differ from the $side build's"
    fi
  done
  compared=$((compared + 1))
  if [ "$(cat "win-$key-json.rc")" = 0 ]; then
    printf 'same     %s\n' "$book"
  else
    printf 'same     %s (fails alike: %s)\n' "$book" "$(head -c 100 "win-$key-json.err")"
  fi
done
# One file written with -o: the temporary file moved over an existing target.
first="${books[0]}"
echo old >win-target.csv
echo old >linux-target.csv
"$linux/cli/wbr" csv "$first" -o linux-target.csv
wine "$win/wbr.exe" csv "$first" -o win-target.csv
cmp -s linux-target.csv win-target.csv || fail "wbr csv -o over an existing file differs"
# Names beyond ASCII, in and out: wbr works in UTF-8, Windows in UTF-16.
cp fixtures/sheets.wb2 "Année.wb2"
"$linux/cli/wbr" csv "Année.wb2" -o "linux-é.csv"
wine "$win/wbr.exe" csv "Année.wb2" -o "win-é.csv"
cmp -s "linux-é.csv" "win-é.csv" || fail "wbr csv with names beyond ASCII differs"
wine "$win/wbr.exe" csv --all "win-dossier-é" "Année.wb2" >/dev/null
"$linux/cli/wbr" csv --all "linux-dossier-é" "Année.wb2" >/dev/null
diff -r "linux-dossier-é" "win-dossier-é" >/dev/null || fail "wbr csv --all into a folder named beyond ASCII differs"
if ls -a | grep -q '^\.wbr-partial'; then fail "a temporary output file was left behind"; fi
# Sheets "Ä" and "ä": two files, each with its own sheet, on a file system
# that ignores case as on one that does not.
[ "$(ls "win-case-sheets.wb2.csv.d" | wc -l)" = 2 ] &&
  [ "$(cat win-case-sheets.wb2.csv.d/*.csv | tr -d '\r' | sort | tr '\n' ' ')" = "lower upper " ] ||
  fail "wbr csv --all of sheets Ä and ä did not give two files: $(ls win-case-sheets.wb2.csv.d)"
echo "-- $compared workbooks compared in $((SECONDS - started)) s"

echo "-- standard input from a pipe"
for book in fixtures/styled-novell.wb3 $( [ -d samples ] && ls samples/*.wb3 2>/dev/null | head -1 ); do
  key="$(basename "$book")"
  cat "$book" | wine "$win/wbr.exe" csv - >"pipe-$key.out" 2>"pipe-$key.err" || true
  cmp -s "pipe-$key.out" "win-$key-csv1.out" || fail "cat $book | wbr csv -: differs from the file's"
done

echo "-- wbr convert -j 2 of a folder tree"
# Every workbook above in a tree of folders, one named in UTF-8 and one
# with a blank, an upper-case extension, damaged workbooks among them; and
# wbr.exe started from a folder with a blank, whose path its workers get
# on their command lines.
started=$SECONDS
mkdir -p tree/built/deeper "tree/Bücher" "tree/with blank" "win copy"
cp fixtures/* tree/built/
mv tree/built/sheets.wb2 tree/built/deeper/
cp fixtures/styled.wb2 "tree/Bücher/Über.WB2"
cp fixtures/bare-novell.wb3 "tree/with blank/a book.wb3"
# Workbooks whose names differ only in the case of a letter beyond ASCII.
cp fixtures/styled.wb2 "tree/Bücher/Äpfel.wb2"
cp fixtures/bare.wb2 "tree/Bücher/äpfel.wb2"
[ -d samples ] && cp samples/*.wb? tree/
cp "$win/wbr.exe" "$win/wbreader.dll" "$win/cfstore.dll" "win copy/"
rc=0
"$linux/cli/wbr" convert --to csv -o out-linux tree >convert-linux.out 2>convert-linux.err || rc=$?
echo "$rc" >convert-linux.rc
rc=0
wine "win copy/wbr.exe" convert -j 2 --to csv -o out-win tree >convert-win.out 2>convert-win.err ||
  rc=$?
echo "$rc" >convert-win.rc
cmp -s convert-linux.rc convert-win.rc ||
  fail "wbr convert: status $(cat convert-win.rc), not $(cat convert-linux.rc)"
summary() { grep '^wbr convert:' "$1" | sed 's/ in [0-9.]* s (.*//'; }
[ "$(summary convert-linux.err)" = "$(summary convert-win.err)" ] ||
  fail "wbr convert: $(summary convert-win.err), not $(summary convert-linux.err)"
if ! diff -r out-linux out-win >convert.diff; then
  fail "wbr convert: the output trees differ"
  head -10 convert.diff
fi
[ -z "$(find out-win -name '.wbr-partial*')" ] || fail "wbr convert left temporary files"
[ "$(ls out-win/Bücher | grep -c 'pfel')" = 1 ] && grep -q 'pfel.wb2: its output .* is that of' convert-win.err ||
  fail "wbr convert of Äpfel.wb2 and äpfel.wb2: $(ls out-win/Bücher)"
echo "-- $(find out-win -type f | wc -l) files alike ($(summary convert-win.err | sed 's/^wbr convert: //')) in $((SECONDS - started)) s"

echo "-- ODS as the Linux build writes it; XLSX refused in one line"
run win ods ods fixtures/styled.wb2 -o win-styled.ods
run linux32 ods ods fixtures/styled.wb2 -o linux32-styled.ods
same linux32 ods "wbr ods"
cmp -s linux32-styled.ods win-styled.ods || fail "wbr ods: the ODS differs from the 32-bit Linux build's"
run win xlsx xlsx fixtures/styled.wb2 -o win-styled.xlsx
[ "$(cat win-xlsx.rc)" = 1 ] && [ "$(wc -l <win-xlsx.err)" = 1 ] && grep -q "writes no XLSX" win-xlsx.err &&
  [ ! -e win-styled.xlsx ] || fail "wbr.exe xlsx: status $(cat win-xlsx.rc), $(cat win-xlsx.err)"

echo "-- a workbook being read is never written over"
mkdir guard
cp "$win/wbr.exe" "$win/wbreader.dll" "$win/cfstore.dll" guard/
cp fixtures/styled.wb2 guard/book.wb2
ln guard/book.wb2 guard/linked.wb2
( cd guard
  # cmd opens the redirection itself, as a Windows shell does.
  wine cmd /c "wbr.exe csv book.wb2 >> book.wb2" 2>append.err || true
  wine wbr.exe csv book.wb2 -o BOOK.WB2 2>upper.err || true
  wine wbr.exe csv book.wb2 -o linked.wb2 2>linked.err || true )
cmp -s fixtures/styled.wb2 guard/book.wb2 || fail "a workbook being read was written over"
grep -q "standard output is a workbook being read" guard/append.err ||
  fail "wbr.exe csv book >> book: $(cat guard/append.err)"
grep -q "is a workbook being read" guard/upper.err || fail "wbr.exe -o BOOK: $(cat guard/upper.err)"
grep -q "is a workbook being read" guard/linked.err || fail "wbr.exe -o link: $(cat guard/linked.err)"

echo "-- the heaps across loads and unloads of the DLLs"
wine "$win/wbr-load-check.exe" "$win/wbreader.dll" "$win/cfstore.dll" ||
  fail "loading and unloading a DLL leaves memory behind"

echo "-- Windows-1252 case conversion: the system's against the Linux host's table"
wine "$win/wbr-case-check.exe" || fail "the system converts case otherwise than the table"

echo "-- the bare C host, by ordinal 10"
for book in fixtures/styled.wb2 fixtures/styled-perfectoffice.wb3 fixtures/sheets-novell.wb3 \
            $( [ -d samples ] && ls samples/*.wb3 samples/*.wb2 2>/dev/null | head -2 ); do
  key="$(basename "$book")"
  if ! wine "$win/wbr-bare-host.exe" "$book" >"bare-$key.out" 2>"bare-$key.err"; then
    fail "wbr-bare-host $book: $(cat "bare-$key.err")"
    continue
  fi
  python3 - "linux-$key-sheets.out" "linux32-$key-json.out" "bare-$key.out" <<'PY' ||
import json, sys
def to1252(text):
    out = bytearray()
    for ch in text:
        try: out += ch.encode("cp1252")
        except UnicodeEncodeError: out.append(ord(ch))
    return bytes(out)
want = []
for line in open(sys.argv[1], encoding="utf-8"):
    number, name, offset = line.rstrip("\n").split("\t")
    want.append(f"sheet\t{number}\t{to1252(name).decode('latin-1')}\t{offset}")
for line in open(sys.argv[2], encoding="utf-8"):
    e = json.loads(line)
    if e["kind"] == "cell":
        text = e.get("text", e.get("displayText")) or ""  # lean lines, or --full
        want.append(f"cell\t{e['sheetNumber']}\t{e['row']}\t{e['column']}\t{to1252(text).hex()}")
got = open(sys.argv[3], encoding="latin-1").read().splitlines()
if got != want:
    print(f"bare host: {len(got)} lines, expected {len(want)}")
    for g, w in zip(got, want):
        if g != w: print(f"  got {g!r}\n  expected {w!r}"); break
    sys.exit(1)
print(f"ok       {len(got)} lines")
PY
    fail "wbr-bare-host $book differs from wbr"
done

echo "-- wbr.exe loads its DLLs from its own folder only"
# The reader core is linked into wbr.exe; the compound-file helper is loaded.
mkdir alone
cp "$win/wbr.exe" alone/
cp "$win/cfstore.dll" .  # in the current folder, beside the decoy
rc=0
wine alone/wbr.exe sheets fixtures/styled-perfectoffice.wb3 >alone.out 2>alone.err || rc=$?
if [ "$rc" != 1 ] || ! grep -q "compound-file helper cannot be loaded" alone.err; then
  fail "wbr.exe without DLLs beside it took a helper from elsewhere (status $rc)"
fi
wine alone/wbr.exe sheets fixtures/styled.wb2 >/dev/null ||
  fail "wbr.exe does not read a record stream with its linked reader core alone"

if [ "$failures" -gt 0 ]; then
  echo "win32-check: $failures failure(s)"
  exit 1
fi
echo "win32-check: all passed"
