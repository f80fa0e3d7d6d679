"""Reads a CSV that wbr wrote with pandas, csvkit and pandoc, and checks that
each sees ROWS rows of COLUMNS fields.

    /usr/bin/python3 csv_shape_check.py FILE ROWS COLUMNS

Prints what each reader saw; exit 0 when all agree with the shape, 1 when
one does not, 77 when a reader is not installed.
"""

import json
import shutil
import subprocess
import sys


def pandas_shapes(path):
    import pandas

    plain = pandas.read_csv(path, header=None, dtype=str, keep_default_na=False)
    headed = pandas.read_csv(path, dtype=str, keep_default_na=False)
    # A first column taken as the index shows as an index that is not a range.
    return [plain.shape, (headed.shape[0] + 1, headed.shape[1]),
            ("range index", isinstance(headed.index, pandas.RangeIndex))]


def csvkit_shape(path):
    clean = subprocess.run(["csvclean", "-n", path], capture_output=True, text=True)
    rows = json.loads(subprocess.run(["csvjson", "-H", "-I", path], capture_output=True,
                                     text=True, check=True).stdout)
    widths = sorted({len(row) for row in rows})
    return [("csvclean", (clean.stdout + clean.stderr).strip()), (len(rows), widths)]


def pandoc_shape(path):
    document = json.loads(subprocess.run(["pandoc", "-f", "csv", "-t", "json", path],
                                         capture_output=True, text=True, check=True).stdout)
    table = next(block for block in document["blocks"] if block["t"] == "Table")
    _, _, columns, head, bodies, _ = table["c"]
    rows = head[1] + [row for body in bodies for row in body[3]]
    return [(len(rows), sorted({len(row[1]) for row in rows}), len(columns))]


def main():
    path, rows, columns = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    for tool in ("csvclean", "csvjson", "pandoc"):
        if not shutil.which(tool):
            print(f"skipped: {tool} is not installed")
            return 77
    try:
        import pandas  # noqa: F401
    except ImportError:
        print("skipped: pandas is not installed")
        return 77
    seen = {"pandas": pandas_shapes(path), "csvkit": csvkit_shape(path),
            "pandoc": pandoc_shape(path)}
    expected = {"pandas": [(rows, columns), (rows, columns), ("range index", True)],
                "csvkit": [("csvclean", "No errors."), (rows, [columns])],
                "pandoc": [(rows, [columns], columns)]}
    failed = False
    for reader in seen:
        ok = seen[reader] == expected[reader]
        failed = failed or not ok
        print(f"{'ok  ' if ok else 'FAIL'} {reader}: {seen[reader]}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
