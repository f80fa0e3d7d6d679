"""The records that sheets hand out: small immutable named tuples."""

from __future__ import annotations

import datetime
from typing import NamedTuple, Optional, Tuple, Union

__all__ = ["Font", "Border", "Borders", "NumberFormat", "Cell", "SheetInfo", "ColumnWidths",
           "RowHeight", "Header", "Footer", "Element", "Value"]

# A cell's stored value: a float for a number, a datetime.date, .time or
# .datetime for dates and times, a str for a text, None for a blank or an
# error result.
Value = Union[float, datetime.date, datetime.time, datetime.datetime, str, None]


class Font(NamedTuple):
    """A cell's font: face name, size in points and style."""

    face: str
    size: int
    bold: bool
    italic: bool
    underline: bool
    strikeout: bool


class Border(NamedTuple):
    """One side's line: ``style`` is "thin", "double" or "thick" (None for a
    code without meaning), ``color`` "#RRGGBB"."""

    style: Optional[str]
    color: Optional[str]


class Borders(NamedTuple):
    """The four sides of a cell; None for a side without a line."""

    left: Optional[Border]
    top: Optional[Border]
    right: Optional[Border]
    bottom: Optional[Border]


class NumberFormat(NamedTuple):
    """A cell's number format: ``kind`` one of "general", "fixed",
    "scientific", "currency", "percent", "comma", "bar", "hidden", "date",
    "time", "custom"; the format ``code`` as the cell's attribute gives it;
    the ``decimals`` of the fixed, scientific, currency, percent and comma
    forms (else 0); and the custom format's ``text`` (such as "TMM/DD/YY"),
    else None."""

    kind: str
    code: int
    decimals: int
    text: Optional[str]


class Cell(NamedTuple):
    """One cell in the sheet's stream order.

    ``row`` and ``column`` are 1-based, ``ref`` is "A1" style. ``text`` is
    the display text, the value as the spreadsheet showed it (None for a cell
    without text). ``horizontal`` is "left", "center", "right",
    "centerAcross" or None; ``vertical`` "top", "middle", "bottom" or None.
    Colours are "#RRGGBB" or None. ``font`` is None when the cell has none of
    its own, ``borders`` None when it has no borders.

    ``value`` is what the cell stores, exactly as the file holds it: a float
    for a number (-352334.47 where the text shows "-3.52E+005"), a
    ``datetime.date``, ``datetime.time`` or ``datetime.datetime`` (to the
    second) for a date or time, a str for a text (also under the hidden
    format, whose text is None), None for a blank or an error result.
    ``type`` is "number", "date", "time", "datetime", "text", "blank" or
    "error"; ``serial`` the date serial of a date or time (days since 30
    December 1899), else None; ``formula`` whether the value is a formula's
    result; ``number_format`` the cell's ``NumberFormat``. Read through a
    reader module plugin (WBR_MODULE), ``value``, ``type`` and
    ``number_format`` are None.
    """

    row: int
    column: int
    ref: str
    text: Optional[str]
    horizontal: Optional[str]
    vertical: Optional[str]
    wrap: bool
    fill: Optional[str]
    text_color: Optional[str]
    font: Optional[Font]
    borders: Optional[Borders]
    value: Value = None
    type: Optional[str] = None
    serial: Optional[float] = None
    formula: bool = False
    number_format: Optional[NumberFormat] = None

    kind = "cell"


class SheetInfo(NamedTuple):
    """The sheet's settings, the first element of every sheet. Widths and
    heights are in the workbook's own units."""

    row_count: int
    column_count: int
    default_column_width: int
    default_row_height: int
    default_font: Font
    fill: Optional[str]
    print_flags: Tuple[int, int]
    page_values: Tuple[int, int, int, int, int]

    kind = "sheet_info"


class ColumnWidths(NamedTuple):
    """Columns ``first`` to ``last`` (1-based, inclusive) have ``width``;
    0 for hidden columns."""

    first: int
    last: int
    width: int

    kind = "column_widths"


class RowHeight(NamedTuple):
    """Row ``row`` (1-based) has ``height``; 0 for a hidden row."""

    row: int
    height: int

    kind = "row_height"


class Header(NamedTuple):
    """The page header's text."""

    text: Optional[str]

    kind = "header"


class Footer(NamedTuple):
    """The page footer's text."""

    text: Optional[str]

    kind = "footer"


Element = "SheetInfo | ColumnWidths | RowHeight | Header | Footer | Cell"

RECORD_TYPES = {
    "Cell": Cell, "Font": Font, "Border": Border, "Borders": Borders, "NumberFormat": NumberFormat,
    "SheetInfo": SheetInfo, "ColumnWidths": ColumnWidths, "RowHeight": RowHeight,
    "Header": Header, "Footer": Footer,
}
