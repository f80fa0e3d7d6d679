#!/usr/bin/env python3
"""Prints every sheet of a Quattro Pro workbook as a pandas DataFrame typed
by the cells' stored values (with each column's dtype), and the cells that
carry a bold font.

    PYTHONPATH=build/python python3 examples/pandas_summary.py book.wb3
"""

import sys

import wbreader


def main(path: str) -> int:
    try:
        frames = wbreader.read(path, sheet_name=None)  # every sheet, by name
    except (OSError, wbreader.WorkbookError) as error:
        print(f"pandas_summary: {error}", file=sys.stderr)
        return 1
    for name, frame in frames.items():
        print(f"## {name}: {frame.shape[0]} rows, {frame.shape[1]} columns")
        print(frame.fillna("").to_string())
        print("dtypes: " + ", ".join(f"{column} {dtype}" for column, dtype in frame.dtypes.items()))
    with wbreader.open(path) as workbook:
        for sheet in workbook.sheets:
            bold = [cell.ref for cell in sheet.cells() if cell.font and cell.font.bold]
            print(f"{sheet.name}: bold cells {', '.join(bold) or 'none'}")
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1]))
