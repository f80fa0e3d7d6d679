"""to_pandas() builds its columns in the extension; here each frame is built
again cell by cell from Sheet.cells() by the same rules (the later cell at a
place counts, a cell without a value or text clears it) and the two must be
equal, dtypes, values and value types alike."""

import datetime
import math

import pandas
import pytest

import _wbreader_fixtures as fx
import wbreader
import workbooks

FIXED, DATE, CLOCK, PICTURE, HIDDEN = (fx.attribute_word_for(i) for i in range(1, 6))
INT64_BOUND = 9.2e18  # whole numbers below it make an int64 column


def every_kind_workbook() -> bytes:
    """A sheet of every kind of column and a sheet written column by column,
    with places written twice, cleared by blanks and error results, and out
    of row order."""
    book = fx.RecordBuilder().begin_file()
    for code in (0x12, 0x08, 0x0C, 0x71, 0x04):  # attributes 1 to 5
        book.attribute(bytes([code, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0]))
    book.custom_format(1, b"TMM/DD/YY HH:MM")
    book.begin_sheet(0).sheet_name(b"Kinds").extent(21, 12)
    err = bytes(6) + b"\xf0\x7f"
    for row in range(2, 9):  # the used range: rows 3 to 9 from column B
        book.integer(1, row, row * 3)                               # B: int64
        book.number(2, row, row + 0.5, FIXED)                       # C: float64
        if row != 4:
            book.number(3, row, float(row))                         # D: whole with a gap
        book.number(4, row, 41689 + row, DATE)                      # E: dates
        book.number(5, row, 0.25 * (row % 4), CLOCK)                # F: times
        book.number(6, row, 36526.5 + row, PICTURE)                 # G: date-times
        book.number(7, row, 41689 if row % 2 else 36526.25, DATE if row % 2 else PICTURE)
        book.label(9, row, b"\x80 caf\xe9 \x81 %d" % row)          # J: texts, K empty
        book.number(11, row, float(row), DATE if row == 2 else 0)   # L: a date among numbers
    for row, value in enumerate([2.0 ** 63, 5.0, float("inf"), -0.0, 1e300, 7.0], start=2):
        book.number(12, row, value)                                 # M: whole beyond int64
    book.number(13, 2, 200000, DATE).number(13, 3, 41689, DATE)     # N: beyond datetime64[ns]
    book.number(14, 2, 1.0).label(14, 3, b"two").number(14, 4, 0.5, CLOCK)  # O: mixed
    book.formula(15, 2, 0.5).formula_raw(15, 3, err)                # P: a number and ERR
    book.formula_raw(15, 4, err).string_result(15, 4, b"result")
    book.number(16, 2, 3.5, HIDDEN).label(16, 3, b"hidden", HIDDEN)  # Q: hidden values
    # Out of row order, written twice and cleared: R, S, T.
    book.number(17, 6, 6.0).number(17, 2, 2.0).number(17, 4, 4.0).number(17, 2, 20.0)
    book.label(18, 3, b"gone").blank(18, 3).number(18, 5, 5.0).label(18, 2, b"kept")
    book.number(19, 7, 1.5).formula_raw(19, 7, err).number(19, 2, 41000, DATE)
    book.label(20, 8, b"last row").blank(20, 9)  # U: a blank below the last value
    book.label(21, 11, b"gone").blank(21, 11)    # V12: cleared, out of the used range
    book.end_sheet()
    book.begin_sheet(1).sheet_name(b"ByColumn").extent(3, 40)
    for column in range(4):
        for row in range(40):
            if column == 2 and row % 7 == 0:
                continue
            if column == 3:
                book.label(column, row, b"r%d" % row)
            else:
                book.number(column, row, row * (1.0 if column else 0.5))
    book.end_sheet()
    book.begin_sheet(2).sheet_name(b"Blanks").extent(4, 4).blank(0, 0).blank(2, 2)
    book.label(4, 4, b"gone").blank(4, 4).end_sheet()
    return book.end_file().bytes()


def used_cells(sheet, keep):
    """The cells that hold their place at the end, by (row, column)."""
    grid = {}
    for cell in sheet.cells():
        if not 1 <= cell.column <= 256:
            continue
        if keep(cell):
            grid[cell.row, cell.column] = cell
        else:
            grid.pop((cell.row, cell.column), None)
    return grid


def frame_by_cell(sheet, values):
    """The frame to_pandas(values) gives, built cell by cell."""
    grid = used_cells(sheet, (lambda c: c.value is not None) if values else (lambda c: bool(c.text)))
    if not grid:
        return pandas.DataFrame([], index=pandas.RangeIndex(1, 1), columns=[], dtype=object)
    rows = [row for row, _ in grid]
    columns = [column for _, column in grid]
    index = pandas.RangeIndex(min(rows), max(rows) + 1)
    frame = {}
    for column in range(min(columns), max(columns) + 1):
        cells = [grid.get((row, column)) for row in index]
        held = [cell for cell in cells if cell is not None]
        if not values:
            series = pandas.Series([c.text if c else math.nan for c in cells], dtype=object)
        elif held and all(c.type == "number" for c in held):
            if len(held) == len(cells) and all(c.value.is_integer() and abs(c.value) < INT64_BOUND
                                               for c in held):
                series = pandas.Series([int(c.value) for c in cells], dtype="int64")
            else:
                series = pandas.Series([c.value if c else math.nan for c in cells],
                                       dtype="float64")
        elif held and all(c.type in ("date", "datetime") and 1677 < c.value.year < 2262
                          for c in held):
            series = pandas.Series([pandas.Timestamp(c.value.isoformat()) if c else pandas.NaT
                                    for c in cells], dtype="datetime64[ns]")
        else:
            series = pandas.Series([c.value if c else math.nan for c in cells], dtype=object)
        frame[wbreader.column_letters(column)] = series.set_axis(index)
    return pandas.DataFrame(frame, index=index)


def assert_same_frame(fast, slow, where):
    pandas.testing.assert_frame_equal(fast, slow, check_exact=True, obj=where)
    for name in fast.columns:
        if fast[name].dtype == object:  # 3.0 == 3 and a date == its datetime: types too
            assert [type(v) for v in fast[name]] == [type(v) for v in slow[name]], (where, name)


@pytest.mark.parametrize("values", [True, False], ids=["typed", "texts"])
def test_columns_equal_the_frame_built_cell_by_cell(values, sample_files_or_none):
    books = [every_kind_workbook(), workbooks.large_workbook(3000, columns=23),
             workbooks.typical_workbook(), *(p.read_bytes() for p in sample_files_or_none)]
    for number, data in enumerate(books):
        with wbreader.open(data) as workbook:
            for sheet in workbook.sheets:
                assert_same_frame(sheet.to_pandas(values=values), frame_by_cell(sheet, values),
                                  f"workbook {number} sheet {sheet.number}")


def test_every_kind_of_column():
    with wbreader.open(every_kind_workbook()) as workbook:
        kinds = workbook["Kinds"].to_pandas()
        texts = workbook["Kinds"].to_pandas(values=False)
        by_column = workbook["ByColumn"].to_pandas()
        assert workbook["Blanks"].to_pandas().shape == (0, 0)
        assert workbook["Blanks"].to_pandas(values=False).shape == (0, 0)
    assert dict(kinds.dtypes.astype(str)) == {
        "B": "int64", "C": "float64", "D": "float64", "E": "datetime64[ns]", "F": "object",
        "G": "datetime64[ns]", "H": "datetime64[ns]", "I": "object", "J": "object",
        "K": "object", "L": "object", "M": "float64", "N": "object", "O": "object",
        "P": "object", "Q": "object", "R": "float64", "S": "object", "T": "datetime64[ns]",
        "U": "object"}
    assert list(kinds.index) == list(range(3, 10)) and kinds.loc[3, "B"] == 6
    assert texts.shape == kinds.shape and texts.columns[-1] == "U"
    assert kinds["I"].isna().all() and kinds["K"].isna().all()
    assert kinds.loc[3, "J"] == "\u20ac caf\u00e9 \x81 2" == texts.loc[3, "J"]
    assert kinds.loc[3, "N"] == datetime.date(2447, 7, 30)
    assert kinds.loc[[3, 5, 7], "R"].tolist() == [20.0, 4.0, 6.0] and kinds["R"].isna().sum() == 4
    assert kinds.loc[3, "S"] == "kept" and kinds.loc[4, "S"] != kinds.loc[4, "S"]
    assert kinds.loc[8, "T"] is pandas.NaT and kinds.loc[9, "U"] == "last row"
    assert kinds.loc[4, "P"] != kinds.loc[4, "P"] and kinds.loc[5, "P"] == "result"
    assert list(by_column.dtypes.astype(str)) == ["float64", "int64", "float64", "object"]
