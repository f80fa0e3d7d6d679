"""``wbreader.read``: sheets into DataFrames by the rules of
``pandas.read_excel``."""

from __future__ import annotations

import datetime
import math
import re
from typing import TYPE_CHECKING, Any, Callable, Dict, List, Optional, Sequence, Union, overload

from ._workbook import Sheet, SheetName, Source, Workbook, _pick, _unique_keys, column_letters, open

if TYPE_CHECKING:
    import pandas

__all__ = ["read"]

_LETTERS = re.compile(r"[A-Za-z]{1,2}")
_WHOLE_LIMIT = 2.0 ** 53  # whole numbers read back as the same double


def _column_number(letters: str) -> int:
    """0-based: "A" is 0, "IV" 255."""
    number = 0
    for letter in letters.upper():
        number = number * 26 + ord(letter) - ord("A") + 1
    return number - 1


def _letter_ranges(text: str) -> List[int]:
    """"A:C,E" as 0-based column numbers, as read_excel reads it."""
    columns: List[int] = []
    for part in text.split(","):
        part = part.strip()
        first, _, last = part.partition(":")
        if not _LETTERS.fullmatch(first) or (last and not _LETTERS.fullmatch(last)):
            raise ValueError(f"usecols {text!r}: not column letters such as \"A:C,E\"")
        start = _column_number(first)
        columns.extend(range(start, (_column_number(last) if last else start) + 1))
    return columns


def _usecols(usecols: Any, header_row: Optional[List[Any]], first_column: int) -> Any:
    """read_excel's usecols, and a list of column letters ("A", "C") that
    names no column of the header row, as numbers of the columns read (the
    used range's first column is 0)."""
    def numbers(columns: List[int]) -> List[int]:
        return [c - (first_column - 1) for c in columns if c >= first_column - 1]
    if isinstance(usecols, str):
        return numbers(_letter_ranges(usecols))
    if (isinstance(usecols, (list, tuple)) and usecols
            and all(isinstance(c, str) and _LETTERS.fullmatch(c) for c in usecols)
            and not any(c in (header_row or []) for c in usecols)):
        return numbers([_column_number(c) for c in usecols])
    return usecols


def _excel_cell(value: Any) -> Any:
    """A stored value as read_excel's readers hand cells to its parser: a
    whole number as an int, a date as a datetime at midnight, a place
    without a value as ""."""
    if value is None:
        return ""
    if isinstance(value, float):
        if math.isfinite(value) and value.is_integer() and abs(value) < _WHOLE_LIMIT:
            return int(value)
        return value
    if type(value) is datetime.date:
        return datetime.datetime(value.year, value.month, value.day)
    return value


def _sheet_frame(sheet: Sheet, header: Any, names: Any, index_col: Any, usecols: Any,
                 skiprows: Any, nrows: Optional[int], dtype: Any, na_values: Any,
                 keep_default_na: bool, values: bool) -> "pandas.DataFrame":
    import pandas
    from pandas.io.parsers import TextParser

    book = sheet._book()
    typed = values and book.has_values
    # Rows end after their last value: only the used range is ever held in
    # full, from its first row and column (one cell at IV65536 is one cell).
    rows = (book.value_rows(sheet.number - 1, None, False) if typed
            else book.rows(sheet.number - 1, "", False))
    gap = None if typed else ""
    top = next((i for i, row in enumerate(rows) if row), len(rows))
    if top == len(rows):
        return pandas.DataFrame()
    left = min(next(i for i, value in enumerate(row) if value is not gap and value != "")
               for row in rows[top:] if row)
    width = max(len(row) for row in rows) - left
    convert = _excel_cell if typed else (lambda value: value)
    data = [[convert(value) for value in row[left:]] + [""] * (width - max(len(row) - left, 0))
            for row in rows[top:]]
    first_column = left + 1
    header_row = None
    if isinstance(header, int) and not isinstance(header, bool):
        skipped = skiprows if isinstance(skiprows, int) and not isinstance(skiprows, bool) else 0
        if header + skipped < len(data):
            header_row = data[header + skipped]
    usecols = _usecols(usecols, header_row, first_column)
    if header is None and names is None:
        names = [column_letters(c) for c in range(first_column, first_column + width)]
    parser = TextParser(data, header=header, names=names, index_col=index_col, usecols=usecols,
                        dtype=dtype, skiprows=skiprows, nrows=nrows, na_values=na_values,
                        keep_default_na=keep_default_na, skip_blank_lines=False)
    return parser.read(nrows=nrows)


@overload
def read(source: Source, sheet_name: Union[int, str] = 0, **options: Any) -> "pandas.DataFrame": ...
@overload
def read(source: Source, sheet_name: Union[Sequence[Union[int, str]], None],
         **options: Any) -> "Dict[Union[int, str], pandas.DataFrame]": ...


def read(source: Source, sheet_name: SheetName = 0, *, header: Any = 0, names: Any = None,
         index_col: Any = None, usecols: Union[str, Sequence[Any], Callable[[Any], bool], None] = None,
         skiprows: Any = None, nrows: Optional[int] = None, dtype: Any = None,
         na_values: Any = None, keep_default_na: bool = True, values: bool = True,
         strict: bool = False):
    """Reads sheets into DataFrames of their stored values, by the rules of
    ``pandas.read_excel`` and with its parameters:

    - ``sheet_name``: an ``int`` (0-based position; ``ValueError`` naming
      the count when there is none) or a ``str`` (``ValueError`` when no
      sheet has that name) gives one DataFrame; a list of them a dict keyed
      by its items; ``None`` a dict of every sheet keyed by its name (a name
      met again gets "-2", "-3").
    - ``header`` (default 0: the first row gives the column names; a list
      of rows for a MultiIndex; ``None``: the column letters "A", "B", ...
      name the columns), ``names``, ``index_col``, ``skiprows``, ``nrows``,
      ``dtype``, ``na_values`` and ``keep_default_na`` as read_excel takes
      them.
    - ``usecols``: "A:C,E", a list of column numbers or of names, a list of
      column letters ("A", "C") that name no column of the header row, or a
      callable given each name.

    The values are the cells' stored values (``Cell.value``), handed to
    pandas' parser as read_excel's own readers hand cells to it: whole
    numbers as ints (so a column of them is int64), dates as datetimes
    (datetime64[ns]), times as ``datetime.time``, texts as str, places
    without a value as empty. ``values=False`` reads the display texts
    instead. The frame's index counts from 0, as read_excel's does.
    ``strict`` is ``open``'s.

    Where this differs from read_excel: only the sheet's used range is
    read, from its first row and column with a value (so ``header=0`` is
    that first row, and column numbers count from its first column), and a
    sheet with one cell at IV65536 is one cell; ``header=None`` names the
    columns by their letters, not 0, 1, 2; whole numbers of 2^53 and more stay
    floats (read_excel makes ints of them, an object column beyond int64);
    errors ("ERR") are missing values; and the parameters of read_excel not
    listed here (``parse_dates``, ``converters``, ``true_values``,
    ``thousands``, ``comment``, ``skipfooter``, ``engine``, ...) are not
    taken.
    """
    options = dict(header=header, names=names, index_col=index_col, usecols=usecols,
                   skiprows=skiprows, nrows=nrows, dtype=dtype, na_values=na_values,
                   keep_default_na=keep_default_na, values=values)
    with open(source, strict) as workbook:
        if sheet_name is None:
            keys = _unique_keys([sheet.name for sheet in workbook.sheets])
            return {key: _sheet_frame(sheet, **options)
                    for key, sheet in zip(keys, workbook.sheets)}
        if isinstance(sheet_name, (list, tuple)):
            return {key: _sheet_frame(_pick(workbook, key), **options) for key in sheet_name}
        return _sheet_frame(_pick(workbook, sheet_name), **options)
