#!/usr/bin/python3
"""Checks wbr's XLSX and ODS outputs of workbooks with programs that are not
wbr: openpyxl reads the XLSX values, number formats, fonts, fills, borders,
widths, heights and hidden rows and columns; odfpy reads the ODS values and
texts; Gnumeric's ssconvert renders both to CSV. Every shown text must equal
wbr csv's, except the cells that the fallback list names; every value and
look must be the one wbr json --full gives.

    spreadsheet_check.py WBR WORKDIR BOOK...

Exit status 0 when all hold, 1 when one does not, 77 when a reader is
missing (the test is then skipped)."""

import csv
import datetime
import io
import json
import math
import os
import shutil
import subprocess
import sys
import zipfile

try:
    import openpyxl
    import odf.opendocument
    from odf.namespaces import OFFICENS, TABLENS, TEXTNS
except ImportError as missing:
    print(f"skipped: {missing}")
    sys.exit(77)
if not shutil.which("ssconvert"):
    print("skipped: no ssconvert (Debian's gnumeric)")
    sys.exit(77)

failures = []


def fail(book, what):
    failures.append(f"{os.path.basename(book)}: {what}")


def run(args):
    done = subprocess.run(args, capture_output=True)
    if done.returncode != 0:
        raise SystemExit(f"{args}: exit {done.returncode}: {done.stderr.decode(errors='replace')}")
    return done


def shown_grid(text):
    """A CSV's cells by (row, column), 1-based, texts with plain minus signs
    and line feeds."""
    grid = {}
    for r, row in enumerate(csv.reader(io.StringIO(text, newline="")), 1):
        for c, field in enumerate(row, 1):
            if field:
                grid[(r, c)] = field.replace("\u2212", "-").replace("\r\n", "\n")
    return grid


def ref(row, column):
    letters = ""
    while column:
        column, rest = divmod(column - 1, 26)
        letters = chr(65 + rest) + letters
    return f"{letters}{row}"


def rendered(path, workdir, stem):
    """ssconvert's shown texts of every sheet of path, in order."""
    pattern = os.path.join(workdir, stem + ".%n.csv")
    subprocess.run(["ssconvert", "-S", "--export-type=Gnumeric_stf:stf_assistant",
                    "-O", "format=preserve separator=,", path, pattern],
                   capture_output=True)
    sheets = []
    while os.path.exists(pattern.replace("%n", str(len(sheets)))):
        with open(pattern.replace("%n", str(len(sheets))), encoding="utf-8") as f:
            sheets.append(shown_grid(f.read()))
    return sheets


def elements(wbr, book):
    out = run([wbr, "json", "--full", book]).stdout.decode()
    by_sheet = {}
    for line in out.splitlines():
        e = json.loads(line)
        by_sheet.setdefault(e["sheetNumber"], []).append(e)
    return [by_sheet[k] for k in sorted(by_sheet)]


def fallbacks(path):
    listed = set()
    with open(path, encoding="utf-8") as f:
        for line in f:
            entry = json.loads(line)
            if entry["kind"] == "format":
                listed.add((entry["sheetNumber"], entry["ref"]))
    return listed


def hidden_columns(sheet_elements):
    hidden = set()
    for e in sheet_elements:
        if e["kind"] == "columnWidthRun" and e["rangeSize"] == 0:
            hidden.update(range(e["rangeFirst"], e["rangeLast"] + 1))
    return hidden


def used_origins(path):
    """Where each sheet's cells with values start: ssconvert writes a sheet's
    used range, from its first row and column that hold a value."""
    origins = []
    for sheet in openpyxl.load_workbook(path).worksheets:
        places = [(c.row, c.column) for row in sheet.iter_rows() for c in row if c.value is not None]
        origins.append((min((r for r, _ in places), default=1), min((c for _, c in places), default=1)))
    return origins


def shifted(grid, origin):
    return {(r + origin[0] - 1, c + origin[1] - 1): text for (r, c), text in grid.items()}


def compare_texts(book, target, shown_sheets, csv_sheets, listed, all_elements):
    if len(shown_sheets) != len(csv_sheets):
        fail(book, f"{target}: {len(shown_sheets)} sheets rendered, {len(csv_sheets)} in the workbook")
        return 0
    compared = 0
    for n, (shown, expected) in enumerate(zip(shown_sheets, csv_sheets), 1):
        hidden = hidden_columns(all_elements[n - 1])
        for place in sorted(set(shown) | set(expected)):
            if (n, ref(*place)) in listed or place[1] in hidden:
                continue
            compared += 1
            if shown.get(place, "") != expected.get(place, ""):
                fail(book, f"{target} sheet {n} {ref(*place)}: shown {shown.get(place, '')!r}, "
                           f"wbr csv {expected.get(place, '')!r}")
    return compared


def color(value):
    """openpyxl's colour as "#RRGGBB", or None."""
    if value is None or value.rgb is None or not isinstance(value.rgb, str):
        return None
    return "#" + value.rgb[-6:].upper()


XLSX_EPOCH = datetime.datetime(1899, 12, 30)


def xlsx_serial(value):
    """A cell's number as openpyxl reads it, dates back to 1900-system serials."""
    if isinstance(value, datetime.datetime):
        return (value - XLSX_EPOCH) / datetime.timedelta(days=1)
    if isinstance(value, datetime.date):
        return float((value - XLSX_EPOCH.date()).days)
    if isinstance(value, datetime.time):
        return (value.hour * 3600 + value.minute * 60 + value.second + value.microsecond / 1e6) / 86400
    if isinstance(value, datetime.timedelta):
        return value / datetime.timedelta(days=1)
    return value


def check_xlsx(book, path, all_elements, moved):
    workbook = openpyxl.load_workbook(path)
    sheets = workbook.worksheets
    for sheet, sheet_elements in zip(sheets, all_elements):
        default_width = sheet_elements[0]["defaultColumnWidth"]
        for e in sheet_elements:
            if e["kind"] == "columnWidthRun":
                letter = openpyxl.utils.get_column_letter(e["rangeFirst"])
                dimension = sheet.column_dimensions[letter]
                if e["rangeSize"] == 0:
                    if not dimension.hidden:
                        fail(book, f"xlsx {sheet.title} column {letter} not hidden")
                else:
                    # The file keeps the width with its padding: pixels / 7.
                    expected = e["rangeSize"] / 15 / 7
                    if abs((dimension.width or 0) - expected) > 0.15:
                        fail(book, f"xlsx {sheet.title} column {letter} width {dimension.width}, "
                                   f"expected {expected:.2f}")
            elif e["kind"] == "rowHeight":
                dimension = sheet.row_dimensions[e["rangeFirst"]]
                if e["rangeSize"] == 0:
                    if not dimension.hidden:
                        fail(book, f"xlsx {sheet.title} row {e['rangeFirst']} not hidden")
                elif abs((dimension.height or 0) - e["rangeSize"] / 20) > 0.01:
                    fail(book, f"xlsx {sheet.title} row {e['rangeFirst']} height {dimension.height}")
            elif e["kind"] == "header" and e["text"].replace("&", "&&") not in (sheet.oddHeader.center.text or ""):
                fail(book, f"xlsx {sheet.title} header {sheet.oddHeader.center.text!r}")
            elif e["kind"] == "cell":
                check_xlsx_cell(book, sheet, e, moved)
        del default_width


def check_xlsx_cell(book, sheet, e, moved):
    cell = sheet.cell(row=e["row"], column=e["column"])
    where = f"xlsx {sheet.title} {e['ref']}"
    kind = e["type"]
    value = xlsx_serial(cell.value)
    if (e["sheetNumber"], e["ref"]) in moved:
        pass
    elif kind in ("number", "date", "time", "datetime"):
        number = e["serial"] if "serial" in e else e["value"]
        if isinstance(number, str) or number is None or not math.isfinite(number):
            pass
        # openpyxl reads times to the millisecond.
        elif not isinstance(value, (int, float)) or abs(value - number) > (
                2e-8 if kind != "number" else 1e-9 * max(1, abs(number))):
            fail(book, f"{where}: value {cell.value!r}, workbook {number!r}")
    elif kind == "text" and e["displayText"] is not None:
        if cell.value != e["value"].replace("\r\n", "\n"):
            fail(book, f"{where}: text {cell.value!r}, workbook {e['value']!r}")
    if not e.get("hasFont"):
        return
    font, expected = cell.font, e["font"]
    if (font.name, font.sz, bool(font.b), bool(font.i), font.u is not None, bool(font.strike)) != (
            expected["face"] or "Arial", float(expected["size"] or 10), expected["bold"], expected["italic"],
            expected["underline"], expected["strikeout"]):
        fail(book, f"{where}: font {font.name} {font.sz} b{font.b} i{font.i} u{font.u} "
                   f"s{font.strike}, workbook {expected}")
    if e["fillColor"] not in (None,) and color(cell.fill.fgColor) != e["fillColor"]:
        fail(book, f"{where}: fill {color(cell.fill.fgColor)}, workbook {e['fillColor']}")
    if e["textColor"] not in (None, "#000000") and color(font.color) != e["textColor"]:
        fail(book, f"{where}: text colour {color(font.color)}, workbook {e['textColor']}")
    if e.get("hasBorders"):
        styles = {0: None, 5: "thin", 6: "double", 8: "thick"}
        for side in e["borders"]:
            border = getattr(cell.border, side["side"])
            if border.style != styles.get(side["style"]):
                fail(book, f"{where}: {side['side']} border {border.style}, workbook {side['style']}")
            elif border.style and color(border.color) != side["color"]:
                fail(book, f"{where}: {side['side']} border colour {color(border.color)}")
    horizontal = {"left": "left", "center": "center", "right": "right",
                  "centerAcross": "centerContinuous"}.get(e.get("horizontal"))
    if horizontal and cell.alignment.horizontal != horizontal:
        fail(book, f"{where}: alignment {cell.alignment.horizontal}, workbook {e.get('horizontal')}")
    if bool(cell.alignment.wrap_text) != bool(e.get("wrap")):
        fail(book, f"{where}: wrap {cell.alignment.wrap_text}, workbook {e.get('wrap')}")


def paragraph_text(node):
    """A text:p as it reads: <text:s/> spaces, tabs and line breaks."""
    out = []
    for child in node.childNodes:
        if child.nodeType == child.TEXT_NODE:
            out.append(str(child))
        elif child.qname == (TEXTNS, "s"):
            out.append(" " * int(child.getAttrNS(TEXTNS, "c") or 1))
        elif child.qname == (TEXTNS, "tab"):
            out.append("\t")
        elif child.qname == (TEXTNS, "line-break"):
            out.append("\n")
        else:
            out.append(paragraph_text(child))
    return "".join(out)


def check_ods(book, path, all_elements, read_only):
    with zipfile.ZipFile(path) as package:
        names = package.namelist()
        if names[0] != "mimetype" or package.infolist()[0].compress_type != zipfile.ZIP_STORED:
            fail(book, "ods: the mimetype entry is not first and stored")
        for name in ("content.xml", "styles.xml", "meta.xml", "settings.xml", "META-INF/manifest.xml"):
            if name not in names:
                fail(book, f"ods: no {name}")
        settings = package.read("settings.xml").decode()
        if (">true<" in settings) != read_only:
            fail(book, f"ods: LoadReadonly is not {read_only}")
        content = package.read("content.xml").decode()
        if "xlink:href" in content:
            fail(book, "ods: an external reference")
    document = odf.opendocument.load(path)
    tables = document.spreadsheet.getElementsByType(odf.table.Table)
    filled = 0
    for table, sheet_elements in zip(tables, all_elements):
        # A place without a cell in the workbook shows no look: its own style,
        # or else its column's default cell style, is none or "Default".
        defaults = []
        for column in table.getElementsByType(odf.table.TableColumn):
            repeat = int(column.getAttrNS(TABLENS, "number-columns-repeated") or 1)
            defaults += [column.getAttrNS(TABLENS, "default-cell-style-name")] * repeat
        places = {(e["row"], e["column"]) for e in sheet_elements if e["kind"] == "cell"}
        cells = {}
        r = 0
        for row in table.getElementsByType(odf.table.TableRow):
            repeat_rows = int(row.getAttrNS(TABLENS, "number-rows-repeated") or 1)
            c = 0
            for cell in row.childNodes:
                repeat = int(cell.getAttrNS(TABLENS, "number-columns-repeated") or 1)
                if repeat == 1 and cell.getAttrNS(OFFICENS, "value-type"):
                    cells[(r + 1, c + 1)] = cell
                for k in range(c, min(c + repeat, len(defaults))):
                    style = cell.getAttrNS(TABLENS, "style-name") or defaults[k]
                    if (r + 1, k + 1) not in places and style not in (None, "", "Default"):
                        fail(book, f"ods {table.getAttrNS(TABLENS, 'name')} {ref(r + 1, k + 1)}: "
                                   f"an empty place under {style}")
                c += repeat
            r += repeat_rows
        for e in sheet_elements:
            if e["kind"] != "cell":
                continue
            cell = cells.get((e["row"], e["column"]))
            where = f"ods {table.getAttrNS(TABLENS, 'name')} {e['ref']}"
            if e["type"] == "blank" or (e["type"] == "error" and e["displayText"] is None):
                continue
            if cell is None:
                fail(book, f"{where}: no cell")
                continue
            filled += 1
            text = "\n".join(paragraph_text(p) for p in cell.getElementsByType(odf.text.P))
            if e["displayText"] is not None and text != e["displayText"].replace("\r\n", "\n"):
                fail(book, f"{where}: text:p {text!r}, shown {e['displayText']!r}")
            kind = cell.getAttrNS(OFFICENS, "value-type")
            if e["type"] == "number" and isinstance(e["value"], float | int) and kind in ("float", "percentage"):
                if float(cell.getAttrNS(OFFICENS, "value")) != float(e["value"]):
                    fail(book, f"{where}: value {cell.getAttrNS(OFFICENS, 'value')}, workbook {e['value']}")
            elif e["type"] in ("date", "datetime") and kind != "date":
                fail(book, f"{where}: {kind}, workbook {e['type']}")
    meta = zipfile.ZipFile(path).read("meta.xml").decode()
    if f'meta:cell-count="{filled}"' not in meta:
        fail(book, f"ods: meta.xml does not count {filled} cells")


def main():
    wbr, workdir, books = sys.argv[1], sys.argv[2], sys.argv[3:]
    for book in books:
        stem = os.path.splitext(os.path.basename(book))[0]
        all_elements = elements(wbr, book)
        csv_sheets = []
        for n in range(1, len(all_elements) + 1):
            out = run([wbr, "csv", "--sheet", str(n), book]).stdout.decode()
            csv_sheets.append(shown_grid(out))
        counts = {}
        origins = None
        for target in ("xlsx", "ods"):
            out = os.path.join(workdir, f"{stem}.{target}")
            listing = os.path.join(workdir, f"{stem}.{target}.fallbacks.jsonl")
            args = [wbr, target, book, "-o", out, "--fallbacks", listing]
            if target == "ods":
                args.append("--read-only")
            run(args)
            listed = fallbacks(listing)
            if origins is None:
                origins = used_origins(out)
            with open(listing, encoding="utf-8") as f:
                entries = [json.loads(line) for line in f]
            counts[target] = len(listed)
            moved = {(x["sheetNumber"], x["ref"]) for x in entries if x["kind"] in ("date-moved", "date-as-text")}
            shown = [shifted(grid, origin) for grid, origin in
                     zip(rendered(out, workdir, f"{stem}-{target}"), origins)]
            compared = compare_texts(book, target, shown, csv_sheets, listed, all_elements)
            if target == "xlsx":
                check_xlsx(book, out, all_elements, moved)
            else:
                check_ods(book, out, all_elements, read_only=True)
            print(f"{os.path.basename(book)} {target}: {compared} texts compared, {len(listed)} fallbacks, "
                  f"{len(moved)} dates moved or as text")
    for failure in failures[:60]:
        print(failure)
    if failures:
        print(f"{len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    import odf.table  # noqa: E402  (after the check that odfpy is there)
    import odf.text  # noqa: E402
    sys.exit(main())
