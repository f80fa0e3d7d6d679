"""The stored values beside the shown texts: Cell.value and its kin, typed
DataFrames, to_rows(values=True) against wbr csv --values, and read()'s
read_excel parameters against pandas' own reading of the same table as CSV."""

import csv
import datetime
import io
import math
import os
import struct
import subprocess
import sys

import pandas
import pytest

import _wbreader_fixtures as fx
import wbreader

ATTRIBUTES = [0x12, 0x08, 0x0C, 0x71, 0x04, 0x41, 0x00]  # attribute ids 1 to 7
FIXED, DATE, CLOCK, PICTURE, HIDDEN, PERCENT, GENERAL = (fx.attribute_word_for(i)
                                                         for i in range(1, 8))
MOMENT = 41689.5729166666642  # 19 February 2014, 13:45:00


def typed_workbook() -> bytes:
    """Columns of each kind: A texts, B whole numbers, C numbers with a gap,
    D dates, E times, F date-times, G mixed, H formulas, I hidden values."""
    book = fx.RecordBuilder().begin_file()
    for code in ATTRIBUTES:
        book.attribute(bytes([code, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0]))
    book.custom_format(1, b"TMM/DD/YY HH:MM")
    book.begin_sheet(0).sheet_name(b"Typed").extent(8, 3)
    for column, name in enumerate("Name Count Price Day Clock Moment Mixed Formula Hidden".split()):
        book.label(column, 0, name.encode(), GENERAL)
    rows = [
        ("Caf\u00e9", 3, -352334.47, 41689, 0.5729166666666666, MOMENT, "x"),
        ("b", -7, None, 36526, 0.0, 36526.25, 2.5),
        ("c", 12, 5e-324, 60, 0.99999999, 60.75, 41689),
    ]
    for r, (name, count, price, day, clock, moment, mixed) in enumerate(rows, start=1):
        book.label(0, r, name.encode("cp1252"), GENERAL)
        book.number(1, r, float(count), GENERAL)
        if price is not None:
            book.number(2, r, price, FIXED)
        book.number(3, r, day, DATE)
        book.number(4, r, clock, CLOCK)
        book.number(5, r, moment, PICTURE)
        if isinstance(mixed, str):
            book.label(6, r, mixed.encode(), GENERAL)
        else:
            book.number(6, r, mixed, DATE if mixed > 40000 else GENERAL)
    book.formula(7, 1, 0.075, PERCENT)
    book.formula_raw(7, 2, bytes(6) + struct.pack("<H", 0x7FF0))  # ERR
    book.formula_raw(7, 3, bytes(6) + struct.pack("<H", 0x7FF8)).string_result(7, 3, b"text")
    book.number(8, 1, 99.5, HIDDEN).label(8, 2, b"secret", HIDDEN)
    return book.end_sheet().end_file().bytes()


@pytest.fixture(scope="module")
def typed(tmp_path_factory):
    path = tmp_path_factory.mktemp("values") / "typed.wb2"
    path.write_bytes(typed_workbook())
    return path


def test_cells_carry_value_type_serial_and_format(typed):
    with wbreader.open(typed) as workbook:
        cells = {cell.ref: cell for cell in workbook.sheets[0].cells()}
    expected = {
        # ref: (text, value, type, serial, formula, format kind, decimals)
        "A2": ("Caf\u00e9", "Caf\u00e9", "text", None, False, "general", 0),
        "B2": ("3", 3.0, "number", None, False, "general", 0),
        "C2": ("-352334.47", -352334.47, "number", None, False, "fixed", 2),
        "D2": ("02/19/14", datetime.date(2014, 2, 19), "date", 41689.0, False, "date", 0),
        "E2": ("13:45:00", datetime.time(13, 45), "time", 0.5729166666666666, False, "time", 0),
        "F2": ("02/19/2014 13:45", datetime.datetime(2014, 2, 19, 13, 45), "datetime", MOMENT,
               False, "custom", 0),
        "E4": ("00:00:00", datetime.time(0, 0), "time", 0.99999999, False, "time", 0),
        "H2": ("7.5%", 0.075, "number", None, True, "percent", 1),
        # Attribute word 0 names the first attribute, the fixed form.
        "H3": ("ERR", None, "error", None, True, "fixed", 2),
        "H4": ("text", "text", "text", None, True, "fixed", 2),
        "I2": (None, 99.5, "number", None, False, "hidden", 0),
        "I3": (None, "secret", "text", None, False, "hidden", 0),
    }
    for ref, (text, value, kind, serial, formula, format_kind, decimals) in expected.items():
        cell = cells[ref]
        assert (cell.text, cell.value, cell.type, cell.serial, cell.formula) == \
            (text, value, kind, serial, formula), ref
        assert (cell.number_format.kind, cell.number_format.decimals) == (format_kind, decimals)
    assert cells["F2"].number_format == wbreader.NumberFormat("custom", 0x71, 0, "TMM/DD/YY HH:MM")
    assert type(cells["F2"].value) is datetime.datetime
    assert type(cells["D2"].value) is datetime.date


def test_typed_frame_has_the_dtypes_of_read_excel(typed):
    with wbreader.open(typed) as workbook:
        sheet = workbook.sheets[0]
        frame = wbreader.read(typed)
        texts = sheet.to_pandas(values=False)
        whole = sheet.to_pandas()
    assert dict(frame.dtypes.astype(str)) == {
        "Name": "object", "Count": "int64", "Price": "float64", "Day": "datetime64[ns]",
        "Clock": "object", "Moment": "datetime64[ns]", "Mixed": "object", "Formula": "object",
        "Hidden": "object"}
    assert frame["Count"].tolist() == [3, -7, 12]
    assert math.isnan(frame["Price"][1])
    assert frame["Day"].tolist() == [pandas.Timestamp("2014-02-19"), pandas.Timestamp("2000-01-01"),
                                     pandas.Timestamp("1900-02-28")]
    assert frame["Moment"][2] == pandas.Timestamp("1900-02-28 18:00")
    assert frame["Clock"].tolist() == [datetime.time(13, 45), datetime.time(0, 0),
                                       datetime.time(0, 0)]
    assert frame["Mixed"].tolist() == ["x", 2.5, datetime.datetime(2014, 2, 19)]
    # Without a header row, the first row's texts make every column mixed.
    assert whole.index.tolist() == [1, 2, 3, 4] and whole.columns[0] == "A"
    assert whole.loc[2, "C"] == -352334.47 and whole.loc[1, "C"] == "Price"
    assert all(dtype == object for dtype in texts.dtypes)
    assert texts.loc[2, "C"] == "-352334.47"


def test_doubles_come_back_bit_for_bit():
    doubles = [5e-324, -5e-324, 2.2250738585072014e-308, 1.7976931348623157e308, -0.0, 0.1,
               0.3, 1 / 3, -352334.47, 9007199254740993.0, 1e22, 123456789012345680000.0]
    book = fx.RecordBuilder().begin_file().begin_sheet(0).extent(1, len(doubles))
    for row, value in enumerate(doubles):
        book.number(0, row, value).number(1, row, float(row))
    data = book.end_sheet().end_file().bytes()
    bits = [struct.pack("<d", value) for value in doubles]
    with wbreader.open(data) as workbook:
        sheet = workbook.sheets[0]
        assert [struct.pack("<d", c.value) for c in sheet.cells() if c.column == 1] == bits
        frame = sheet.to_pandas()
        assert frame["A"].dtype == "float64" and frame["B"].dtype == "int64"
        assert [struct.pack("<d", v) for v in frame["A"]] == bits
        assert [struct.pack("<d", row[0]) for row in sheet.to_rows(values=True)] == bits


def test_value_rows_match_wbr_csv_values(wbr, typed):
    out = subprocess.run([wbr, "csv", "--values", "--ragged", typed], check=True,
                         capture_output=True).stdout
    written = list(csv.reader(io.StringIO(out.decode("utf-8"), newline="")))
    with wbreader.open(typed) as workbook:
        rows = workbook.sheets[0].to_rows(values=True)
    assert len(written) == len(rows)
    for line, row in zip(written, rows):
        assert len(line) == len(row)
        for field, value in zip(line, row):
            if isinstance(value, float):  # the very double, in its shortest text
                assert struct.pack("<d", float(field)) == struct.pack("<d", value)
                assert len(field) <= len(repr(value))
            else:
                assert field == ("" if value is None else value.isoformat()
                                 if hasattr(value, "isoformat") else value)
    assert written[3][2] == "5e-324" and written[1][2] == "-352334.47"


def test_a_plugin_gives_texts_alone(typed):
    paths = sys.modules["wbreader"]._library
    try:
        from wbreader import _build_paths  # type: ignore[attr-defined]
    except ImportError:
        pytest.skip("no build tree: the plugin's path is not known")
    script = ("import wbreader, sys; w = wbreader.open(sys.argv[1]); s = w.sheets[0]; "
              "c = s.cells()[10]; print(c.text, c.value, c.type, c.number_format, "
              "set(map(str, s.to_pandas().dtypes)))")
    env = dict(os.environ, WBR_MODULE=_build_paths.MODULE)
    out = subprocess.run([sys.executable, "-c", script, str(typed)], env=env, check=True,
                         capture_output=True, text=True).stdout
    assert out.split() [:4] == ["3", "None", "None", "None"] and "{'object'}" in out
    assert paths.library_paths()[0] == ""


def table_workbook() -> bytes:
    """Names in row 1, then numbers, texts and gaps."""
    book = fx.RecordBuilder().begin_file().begin_sheet(0).extent(4, 6)
    header = ["id", "name", "price", "qty", "note"]
    for column, name in enumerate(header):
        book.label(column, 0, name.encode())
    body = [
        (1, "apple", 1.25, 10, "NA"),
        (2, "pear", 0.1, 7, None),
        (3, "plum", -2.5, 3, "ripe"),
        (4, "fig", 1e300, 0, "x"),
        (5, "kiwi", None, 12, "y"),
        (6, "lime", 3.0, 8, "z"),
    ]
    for r, values in enumerate(body, start=1):
        for column, value in enumerate(values):
            if isinstance(value, str):
                book.label(column, r, value.encode())
            elif value is not None:
                book.number(column, r, float(value))
    return book.end_sheet().end_file().bytes()


def table_csv(data: bytes) -> str:
    with wbreader.open(data) as workbook:
        rows = workbook.sheets[0].to_rows(values=True)
    out = io.StringIO()
    writer = csv.writer(out, lineterminator="\n")
    width = max(len(row) for row in rows)
    for row in (row + [None] * (width - len(row)) for row in rows):
        writer.writerow(["" if v is None else repr(int(v)) if isinstance(v, float)
                         and v.is_integer() and abs(v) < 2 ** 53 else repr(v)
                         if isinstance(v, float) else v for v in row])
    return out.getvalue()


@pytest.mark.parametrize("options", [
    {},
    {"header": 1},
    {"header": None},
    {"names": ["a", "b", "c", "d", "e"], "header": 0},
    {"index_col": 0},
    {"index_col": [0, 1]},
    {"usecols": "A:C"},
    {"usecols": "A,C:D"},
    {"usecols": ["name", "qty"]},
    {"usecols": [1, 3]},
    {"usecols": lambda name: name in ("id", "note")},
    {"skiprows": 2},
    {"skiprows": [1, 3]},
    {"nrows": 3},
    {"dtype": {"qty": "float64", "id": str}},
    {"dtype": str},
    {"na_values": ["ripe"]},
    {"na_values": {"note": ["x"]}, "keep_default_na": False},
    {"header": None, "usecols": "B:C", "nrows": 2},
], ids=repr)
def test_read_takes_read_excel_parameters_as_pandas_does(options):
    data = table_workbook()
    ours = wbreader.read(data, **options)
    # read_csv takes column numbers where read_excel takes letters.
    csv_options = dict(options)
    if isinstance(options.get("usecols"), str):
        csv_options["usecols"] = [ord(c) - ord("A") for c in "ABCDE"
                                  if c in {"A:C": "ABC", "A,C:D": "ACD", "B:C": "BC"}[
                                      options["usecols"]]]
    theirs = pandas.read_csv(io.StringIO(table_csv(data)), float_precision="round_trip",
                             **csv_options)
    if options.get("header", 0) is None:
        # Ours names the columns by their letters, read_excel by 0, 1, 2.
        theirs.columns = ours.columns
    pandas.testing.assert_frame_equal(as_csv_holds_it(ours), as_csv_holds_it(theirs))


def as_csv_holds_it(frame):
    """Where a column (or the header row) mixes texts and numbers, a CSV
    holds texts only, while a workbook keeps each cell's number: both are
    compared as texts there."""
    frame = frame.copy()
    frame.columns = [str(name) for name in frame.columns]
    for name in frame.columns:
        if frame[name].dtype == object:
            frame[name] = [v if isinstance(v, float) and math.isnan(v) else str(v)
                           for v in frame[name]]
    return frame


def test_read_letters_and_a_missing_sheet():
    data = table_workbook()
    frame = wbreader.read(data, usecols=["A", "D"])
    assert list(frame.columns) == ["id", "qty"]
    with pytest.raises(ValueError, match="Worksheet index 1 is invalid, 1 worksheets found"):
        wbreader.read(data, sheet_name=1)
