"""The records that sheets hand out: small immutable named tuples."""

from __future__ import annotations

from typing import NamedTuple, Optional, Tuple

__all__ = ["Font", "Border", "Borders", "Cell", "SheetInfo", "ColumnWidths",
           "RowHeight", "Header", "Footer", "Element"]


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


class Cell(NamedTuple):
    """One cell in the sheet's stream order.

    ``row`` and ``column`` are 1-based, ``ref`` is "A1" style. ``text`` is
    the display text, the value as the spreadsheet showed it (None for a cell
    without text). ``horizontal`` is "left", "center", "right",
    "centerAcross" or None; ``vertical`` "top", "middle", "bottom" or None.
    Colours are "#RRGGBB" or None. ``font`` is None when the cell has none of
    its own, ``borders`` None when it has no borders.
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
    "Cell": Cell, "Font": Font, "Border": Border, "Borders": Borders,
    "SheetInfo": SheetInfo, "ColumnWidths": ColumnWidths, "RowHeight": RowHeight,
    "Header": Header, "Footer": Footer,
}
