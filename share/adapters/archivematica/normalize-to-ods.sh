# Archivematica FPR command (script type: Bash script), purpose Preservation
# or Access: a Quattro Pro workbook (.wb1, .wb2, .wb3) to ODS (OpenDocument 1.3), every sheet,
# every value, shown text, look and size; formulas keep their stored results.
# Output location: %outputDirectory%%prefix%%fileName%%postfix%.ods
# Archivematica replaces the %...% placeholders before it runs the script.
set -u
out="%outputDirectory%%prefix%%fileName%%postfix%.ods"
if detail=$(wbr ods "%fileFullName%" -o "$out" 2>&1); then status=0; else status=$?; fi
echo "program=\"wbr\"; version=\"$(wbr --version | sed 's/^wbr //')\"; $(echo "$detail" | tr '\n' ' ')"
exit "$status"
