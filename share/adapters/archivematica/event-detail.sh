# Archivematica FPR event detail command for the wbr normalization rules.
echo "program=\"wbr\"; version=\"$(wbr --version | sed 's/^wbr //')\""
