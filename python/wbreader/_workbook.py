"""Workbooks and sheets."""

from __future__ import annotations

import errno
import math
import os
import warnings
from typing import (TYPE_CHECKING, Any, BinaryIO, Dict, Iterator, List, Optional, Sequence,
                    Tuple, Union)

from . import _library, _wbreader
from ._errors import WorkbookWarning
from ._records import Cell, ColumnWidths, Footer, Header, RowHeight, SheetInfo

if TYPE_CHECKING:
    import pandas

__all__ = ["Source", "Workbook", "Sheet", "open", "column_letters"]

Source = Union[str, "os.PathLike[str]", "os.PathLike[bytes]", bytes, bytearray, memoryview,
               BinaryIO]
Element = Union[SheetInfo, ColumnWidths, RowHeight, Header, Footer, Cell]
SheetName = Union[int, str, Sequence[Union[int, str]], None]


def column_letters(column: int) -> str:
    """"A" for column 1, "Z" for 26, "AA" for 27, "IV" for 256."""
    letters = ""
    while column > 0:
        column, rest = divmod(column - 1, 26)
        letters = chr(ord("A") + rest) + letters
    return letters


class Sheet:
    """One sheet of a workbook: its ``name``, 1-based ``number`` and stream
    ``offset``, and what it holds, read when asked for.

    Each of ``cells()``, ``elements()``, ``to_rows()`` and ``to_pandas()``
    reads the sheet anew; the layout (``info``, ``column_widths``,
    ``row_heights``, ``header``, ``footer``) is read once and kept.
    """

    __slots__ = ("_workbook", "name", "number", "offset", "_layout")

    def __init__(self, workbook: "Workbook", number: int, name: str, offset: int) -> None:
        self._workbook = workbook
        self.name = name
        self.number = number
        self.offset = offset
        self._layout: Optional[List[Element]] = None

    def __repr__(self) -> str:
        return f"<wbreader.Sheet {self.number} {self.name!r} at {self.offset}>"

    @property
    def workbook(self) -> "Workbook":
        return self._workbook

    def _book(self) -> _wbreader.Book:
        return self._workbook._open_book()

    def cells(self) -> List[Cell]:
        """The cells in the order of the sheet's records, as ``Cell`` records."""
        return self._book().elements(self.number - 1, cells_only=True)

    def elements(self) -> List[Element]:
        """Every element of the sheet in the reader's order: the ``SheetInfo``
        first, then ``ColumnWidths`` runs, then ``RowHeight``, ``Header``,
        ``Footer`` and ``Cell`` records as the records give them. Each has a
        ``kind``: "sheet_info", "column_widths", "row_height", "header",
        "footer" or "cell"."""
        return self._book().elements(self.number - 1)

    def _layout_elements(self) -> List[Element]:
        if self._layout is None:
            self._layout = self._book().elements(self.number - 1, layout_only=True)
        return self._layout

    @property
    def info(self) -> SheetInfo:
        """The sheet's settings: extent, default sizes and font, fill."""
        for element in self._layout_elements():
            if isinstance(element, SheetInfo):
                return element
        raise AssertionError("every sheet starts with its settings")

    @property
    def column_widths(self) -> Dict[int, int]:
        """Width by 1-based column for every column whose width is not the
        default (``info.default_column_width``); 0 for a hidden column."""
        widths: Dict[int, int] = {}
        for element in self._layout_elements():
            if isinstance(element, ColumnWidths):
                for column in range(element.first, element.last + 1):
                    widths[column] = element.width
        return widths

    @property
    def row_heights(self) -> Dict[int, int]:
        """Height by 1-based row for every row that has its own; 0 for a
        hidden row."""
        heights: Dict[int, int] = {}
        for element in self._layout_elements():
            if isinstance(element, RowHeight):
                heights.setdefault(element.row, element.height)
        return dict(sorted(heights.items()))

    @property
    def header(self) -> Optional[str]:
        """The page header's text, or None."""
        for element in self._layout_elements():
            if isinstance(element, Header):
                return element.text
        return None

    @property
    def footer(self) -> Optional[str]:
        """The page footer's text, or None."""
        for element in self._layout_elements():
            if isinstance(element, Footer):
                return element.text
        return None

    def to_rows(self, values: bool = False) -> List[List[Any]]:
        """The display texts as rows, from row 1 and column A, exactly as
        ``wbr csv --ragged`` writes them: one list per row up to the last row
        with text, each ending after its last text, "" for a place without
        text.

        With ``values=True`` the stored values instead, as ``wbr csv --ragged
        --values`` takes them: each cell's ``Cell.value`` (a float, a date,
        time or datetime, a str), None for a place without one (blanks and
        error results); rows up to the last with a value. Read through a
        plugin (WBR_MODULE), which gives no values, the texts."""
        book = self._book()
        if values and book.has_values:
            return book.value_rows(self.number - 1, None, False)
        return book.rows(self.number - 1, "", False)

    def to_pandas(self, values: bool = True) -> "pandas.DataFrame":
        """The sheet's used range as a DataFrame: from the first row and
        column with a value to the last, the index their row numbers, the
        columns their letters ("A" for the first). A sheet with one cell at
        IV65536 is one cell, not 16 million.

        By default each column is typed by the values it stores, as
        ``pandas.read_excel`` types them: numbers ``float64`` (``int64``
        when every row of the column holds a whole number), dates and
        date-times ``datetime64[ns]``, times ``datetime.time`` objects, texts
        ``str``; a column of mixed kinds is ``object``, holding each cell's
        value; places without a value are missing (NaN, NaT). Numbers are
        the very doubles the file holds.

        ``values=False`` gives the display texts instead, every value a
        ``str`` and places without text missing (NaN). Read through a plugin
        (WBR_MODULE), which gives no values, the texts."""
        import pandas

        book = self._book()
        if not values or not book.has_values:
            return self._text_frame()
        first, last, columns = book.value_columns(self.number - 1, math.nan)
        if not columns:
            return pandas.DataFrame([], index=pandas.RangeIndex(1, 1), columns=[], dtype=object)
        index = pandas.RangeIndex(first, last + 1)
        filled = {column: (kind, data) for column, kind, data in columns}
        frame: Dict[str, Any] = {}
        for column in range(columns[0][0], columns[-1][0] + 1):
            kind, data = filled.get(column, ("O", None))
            if data is None:
                series = pandas.Series(math.nan, index=index, dtype=object)
            elif kind == "M":
                series = pandas.Series(data.view("datetime64[ns]"), index=index)
            elif kind == "O":
                series = pandas.Series(data, index=index, dtype=object)
            else:
                series = pandas.Series(data, index=index)
            frame[column_letters(column)] = series
        return pandas.DataFrame(frame, index=index)

    def _text_frame(self) -> "pandas.DataFrame":
        import pandas

        # One object array by column and row over the used range, made whole
        # by the extension; its transpose is the frame's one block as it is.
        first, last, left, data = self._book().text_columns(self.number - 1, math.nan)
        if not data.size:
            return pandas.DataFrame([], index=pandas.RangeIndex(1, 1), columns=[], dtype=object)
        return pandas.DataFrame(data.T, index=pandas.RangeIndex(first, last + 1),
                                columns=[column_letters(c) for c in range(left, left + len(data))],
                                dtype=object, copy=False)


class Workbook:
    """An open workbook: its ``sheets`` in order, each a ``Sheet``.

    Use it as a context manager, or call ``close()``: closing (or the
    collection of an unreferenced workbook) frees the reader and every byte it
    held. ``workbook[0]`` and ``workbook["Name"]`` give a sheet by 0-based
    position or by name; iterating gives the sheets. ``warning`` is what the
    open read past without refusing the workbook (see ``open``), or None.
    """

    def __init__(self, book: _wbreader.Book, name: Optional[str]) -> None:
        self._book = book
        self.name = name
        self.warning: Optional[str] = book.warning
        self.sheets: Tuple[Sheet, ...] = tuple(
            Sheet(self, number, sheet_name, offset)
            for number, (sheet_name, offset) in enumerate(book.sheets(), start=1))

    def __repr__(self) -> str:
        state = "closed" if self.closed else f"{len(self.sheets)} sheets"
        return f"<wbreader.Workbook {self.name!r}, {state}>"

    def _open_book(self) -> _wbreader.Book:
        if self._book.closed:
            raise ValueError("I/O operation on a closed workbook")
        return self._book

    @property
    def closed(self) -> bool:
        return self._book.closed

    def close(self) -> None:
        """Frees the reader; the sheets can no longer be read. Closing twice
        is allowed."""
        self._book.close()

    def __enter__(self) -> "Workbook":
        return self

    def __exit__(self, *exc_info: object) -> None:
        self.close()

    def __len__(self) -> int:
        return len(self.sheets)

    def __iter__(self) -> Iterator[Sheet]:
        return iter(self.sheets)

    def __getitem__(self, key: Union[int, str]) -> Sheet:
        if isinstance(key, str):
            for sheet in self.sheets:
                if sheet.name == key:
                    return sheet
            raise KeyError(key)
        return self.sheets[key]

    def sheet_names(self) -> List[str]:
        """The names of the sheets in order."""
        return [sheet.name for sheet in self.sheets]

    def to_xlsx(self, path: Union[str, "os.PathLike[str]"]) -> None:
        """Writes every sheet to an XLSX file at ``path``, as ``wbr xlsx``
        does: values (never recalculated), each cell under its number format
        translated so that the shown texts stay, fonts, colours, borders,
        widths, heights, hidden rows and columns. The file appears whole or
        not at all. The workbook may come from a file, bytes or a file
        object."""
        result = self._open_book().write_spreadsheet("xlsx", os.fspath(path))
        if result["error"]:
            raise OSError(result["error"])

    def to_ods(self, path: Union[str, "os.PathLike[str]"]) -> None:
        """Writes every sheet to an ODS (OpenDocument 1.3) file at ``path``,
        as ``wbr ods`` does; each cell also holds its shown text. The
        workbook may come from a file, bytes or a file object."""
        result = self._open_book().write_spreadsheet("ods", os.fspath(path))
        if result["error"]:
            raise OSError(result["error"])


def open(source: Source, strict: bool = False) -> Workbook:
    """Opens a workbook (.wb1, .wb2 or .wb3) and lists its sheets.

    ``source`` is a path (``str`` or ``os.PathLike``), the workbook's bytes
    (``bytes``, ``bytearray``, a ``memoryview`` or any other object with the
    buffer protocol, such as an ``array.array``: its bytes in the order
    ``bytes(memoryview(source))`` gives them) or a binary file object, which
    is read to its end. Raises ``FileNotFoundError`` for a missing file and a
    ``WorkbookError`` subclass for a file that cannot be read as a workbook
    (``NotAWorkbookError``, ``TruncatedError``, ``DamagedCompoundFileError``,
    ``UnsupportedFormatError``, ...), with the reader's message.

    A workbook whose records stop after their last whole record, without the
    end-of-file record, is read as far as it goes: the workbook's ``warning``
    tells so and a ``WorkbookWarning`` is issued (``warnings.warn``). With
    ``strict`` it raises ``TruncatedError`` instead.
    """
    library = _library.library()
    if isinstance(source, (bytes, bytearray, memoryview)):
        return _opened(_wbreader.Book.open_bytes(library, source, "<bytes>", strict), None,
                       "<bytes>")
    if isinstance(source, (str, bytes, os.PathLike)):
        path = os.fsdecode(os.fspath(source))
        if not os.path.lexists(path):
            raise FileNotFoundError(errno.ENOENT, os.strerror(errno.ENOENT), path)
        return _opened(_wbreader.Book.open_file(library, path, path, strict), path, path)
    read_method = getattr(source, "read", None)
    if read_method is None:
        try:
            view = memoryview(source)  # type: ignore[arg-type]
        except TypeError:
            raise TypeError("open() takes a path, bytes or a binary file object, "
                            f"not {type(source).__name__}") from None
        return Workbook(_wbreader.Book.open_bytes(library, view, "<bytes>"), None)
    data = read_method()
    if not isinstance(data, (bytes, bytearray, memoryview)):
        raise TypeError("the file object must be opened in binary mode")
    name = getattr(source, "name", None)
    name = os.fsdecode(name) if isinstance(name, (str, bytes)) else None
    return _opened(_wbreader.Book.open_bytes(library, data, name or "<stream>", strict), name,
                   name or "<stream>")


def _opened(book: _wbreader.Book, name: Optional[str], shown: str) -> Workbook:
    workbook = Workbook(book, name)
    if workbook.warning:
        # stacklevel: the caller of open() (or of read(), one level further).
        warnings.warn(f"{shown}: {workbook.warning}", WorkbookWarning, stacklevel=3)
    return workbook


def _unique_keys(names: Sequence[str]) -> List[str]:
    """Sheet names as dictionary keys: a name met again gets "-2", "-3"."""
    keys: List[str] = []
    taken = set()
    for name in names:
        key, count = name, 1
        while key in taken:
            count += 1
            key = f"{name}-{count}"
        taken.add(key)
        keys.append(key)
    return keys


def _pick(workbook: Workbook, key: Union[int, str]) -> Sheet:
    if isinstance(key, bool) or not isinstance(key, (int, str)):
        raise TypeError(f"sheet_name entries are sheet positions or names, not {key!r}")
    if isinstance(key, str):
        for sheet in workbook.sheets:
            if sheet.name == key:
                return sheet
        raise ValueError(f"Worksheet named '{key}' not found")
    count = len(workbook.sheets)
    if key >= count or key < -count:
        raise ValueError(f"Worksheet index {key} is invalid, {count} worksheets found")
    return workbook.sheets[key]
