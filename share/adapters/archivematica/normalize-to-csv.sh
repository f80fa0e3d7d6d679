# Archivematica FPR command (script type: Bash script), purpose Access: a
# Quattro Pro workbook (.wb1, .wb2, .wb3) of one sheet to CSV, its texts as the
# spreadsheet showed them. A workbook of several sheets is refused (exit 1, and
# the event detail says so) rather than losing its other sheets: give those
# the XLSX or ODS rule.
# Output location: %outputDirectory%%prefix%%fileName%%postfix%.csv
# Archivematica replaces the %...% placeholders before it runs the script.
set -u
out="%outputDirectory%%prefix%%fileName%%postfix%.csv"
version="$(wbr --version | sed 's/^wbr //')"
if ! listing=$(wbr sheets "%fileFullName%" 2>&1); then
  echo "program=\"wbr\"; version=\"$version\"; $(echo "$listing" | tr '\n' ' ')"
  exit 1
fi
sheets=$(printf '%s\n' "$listing" | grep -c .)
if [ "$sheets" -ne 1 ]; then
  echo "program=\"wbr\"; version=\"$version\"; the workbook has $sheets sheets; CSV holds one: use the XLSX or ODS rule"
  exit 1
fi
if detail=$(wbr csv "%fileFullName%" -o "$out" 2>&1); then status=0; else status=$?; fi
echo "program=\"wbr\"; version=\"$version\"; $(echo "$detail" | tr '\n' ' ')"
exit "$status"
