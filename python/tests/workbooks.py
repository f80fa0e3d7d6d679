"""Workbooks for the tests, built in code by the project's record builder."""

from typing import Iterable, List, Optional, Sequence, Tuple, Union

import _wbreader_fixtures as fx

# A cell: (column, row, value), 0-based; a str value is a label, a float a
# number, an int an integer.
CellSpec = Tuple[int, int, Union[str, float, int]]


def record_stream(sheets: Sequence[Tuple[Optional[str], Iterable[CellSpec]]],
                  cut: int = 0) -> bytes:
    """A .wb2 record stream of these sheets; cut drops that many bytes at the
    end."""
    book = fx.RecordBuilder().begin_file()
    book.font(10, 0, b"Arial")
    book.font(12, 1, b"Times New Roman")
    # general format, bold 12-point font, a thin line below
    book.attribute(bytes([0x02, 0x00, 0x00, 0x30, 2, 0x40, 0, 0, 0x33, 0x33, 0]))
    for number, (name, cells) in enumerate(sheets):
        cells = list(cells)
        book.begin_sheet(number)
        if name is not None:
            book.sheet_name(name.encode("cp1252"))
        book.extent(max((c for c, _, _ in cells), default=0),
                    max((r for _, r, _ in cells), default=0))
        for column, row, value in cells:
            if isinstance(value, str):
                book.label(column, row, value.encode("cp1252"))
            elif isinstance(value, int):
                book.integer(column, row, value)
            else:
                book.number(column, row, value)
        book.end_sheet()
    data = book.end_file().bytes()
    return data[:len(data) - cut] if cut else data


def compound_file(stream: bytes, name: str = "PerfectOffice_MAIN") -> bytes:
    """A .wb3 compound file holding the stream."""
    return fx.compound_file([(name, stream)])


def styled_workbook() -> bytes:
    """One sheet with a bold, bordered heading cell."""
    book = fx.RecordBuilder().begin_file()
    book.font(10, 0, b"Arial").font(12, 1, b"Times New Roman")
    book.attribute(bytes([0x02, 0x00, 0x00, 0x30, 2, 0x40, 0, 0, 0x33, 0x33, 0]))
    book.begin_sheet(0).sheet_name(b"Styled").extent(1, 1)
    book.label(0, 0, b"Heading", fx.attribute_word_for(1))
    book.number(1, 1, 2.5)
    return book.end_sheet().end_file().bytes()


SHEETS = [
    ("Budget", [(0, 0, "Item"), (1, 0, "Cost"), (0, 1, "Caf\u00e9, \"bar\""), (1, 1, 12.5),
                (0, 3, "line\r\nbreak"), (3, 3, 42), (2, 1, "\u20ac")]),
    ("Notes", [(1, 2, "only B3")]),
    (None, []),
    ("Budget", [(0, 0, "again")]),
]


def typical_workbook() -> bytes:
    """Four sheets: texts that CSV quotes, a skipped row, Windows-1252
    characters, an empty sheet, a sheet without a name, a repeated name."""
    return record_stream(SHEETS)


def large_workbook(cells: int, columns: int = 20) -> bytes:
    """One sheet of the given number of cells: numbers, integers and labels."""
    book = fx.RecordBuilder().begin_file().begin_sheet(0).sheet_name(b"Large")
    rows = (cells + columns - 1) // columns
    book.extent(columns - 1, rows - 1)
    for i in range(cells):
        row, column = divmod(i, columns)
        kind = column % 3
        if kind == 0:
            book.number(column, row, i * 1.25)
        elif kind == 1:
            book.integer(column, row, i % 30000)
        else:
            book.label(column, row, b"label %d" % i)
    return book.end_sheet().end_file().bytes()


def csv_text(rows: List[List[str]]) -> bytes:
    """Rows written as wbr csv --ragged writes them."""
    out = []
    for row in rows:
        fields = []
        for text in row:
            if any(ch in text for ch in ",\"\r\n"):
                text = '"' + text.replace('"', '""') + '"'
            fields.append(text)
        out.append(",".join(fields) + "\r\n")
    return "".join(out).encode("utf-8")
