"""wbreader: Quattro Pro workbooks (.wb1, .wb2, .wb3) in Python.

Every sheet, cell, size and style of a workbook, with each number shown as
the spreadsheet showed it and, beside it, the value the cell stores, read by
the project's reader core through its reference host.

Reading a workbook::

    import wbreader

    with wbreader.open("book.wb3") as workbook:   # a path, bytes or a binary file
        for sheet in workbook.sheets:              # name, number, offset
            print(sheet.number, sheet.name)
            for cell in sheet.cells():             # row, column, ref, text, value, style
                print(cell.ref, cell.text, cell.value, cell.type, cell.number_format)
            rows = sheet.to_rows()                 # the texts `wbr csv` writes
            values = sheet.to_rows(values=True)    # the values `wbr csv --values` writes
            frame = sheet.to_pandas()              # a DataFrame typed by the values
            texts = sheet.to_pandas(values=False)  # a DataFrame of the texts

    frame = wbreader.read("book.wb2")                    # the first sheet, as read_excel
    frames = wbreader.read("book.wb2", sheet_name=None)  # every sheet by name

``to_pandas()`` has the row numbers from 1 as its index and the column
letters as its columns; numbers are float64 (int64 when every row is
whole), dates datetime64[ns], times ``datetime.time``, mixed columns object.
``read`` follows ``pandas.read_excel``: ``sheet_name`` (a 0-based position,
a name, a list of either for a dict of DataFrames, or None for every sheet),
``header`` (0 by default: the first row names the columns; None: the column
letters do), ``names``, ``index_col``, ``usecols``, ``skiprows``, ``nrows``,
``dtype``, ``na_values``; ``help(wbreader.read)`` lists what differs.

Errors are ``WorkbookError`` subclasses carrying the reader's message:
``NotAWorkbookError`` (and ``NoWorkbookStreamError``, ``LaterFormatError``,
``UnsupportedFormatError`` for DOS-era Quattro Pro and Lotus 1-2-3 files),
``TruncatedError``, ``DamagedCompoundFileError``, ``CannotOpenError``,
``OutOfMemoryError``, ``ReadBudgetError``, ``SheetError``, ``LibraryError``; a
missing file raises ``FileNotFoundError``. Each failure's class is the one
the reader's error table gives its code, the table the C API's statuses come
from, so both report the same input alike. A workbook that only lacks its
end-of-file record is read with a ``WorkbookWarning`` (its ``warning`` says
so); ``open(source, strict=True)`` refuses it.

Threads: reading releases the interpreter lock, so other Python threads run
meanwhile. The reader module keeps module-wide output areas and serves one
sheet at a time per process, so calls into it take turns under one
process-wide lock (each open, each sheet read, each close); threads give the
same results as one thread, not more speed. A fork (``os.fork``,
multiprocessing's "fork" start) waits for the call at hand, so that its child
can read too. For parallel reading use processes: ``python3 -m
wbreader.batch`` converts many workbooks on a Dask cluster or on local worker
processes.

Batch conversion::

    python3 -m wbreader.batch IN... -o OUT [--to csv|json|html|md] \\
        [--workers N | --scheduler ADDRESS]

writes the tree ``wbr convert`` writes (Markdown by default), byte for byte,
with a ``manifest.jsonl`` of every workbook (file, status, sheets, cells,
seconds, error); see ``help(wbreader.batch)``.

The reader module and the compound-file helper are found as ``wbr`` finds
them: the environment variables WBR_MODULE and WBR_OLE_LIBRARY, else the
build that made the package, else the prefix the package is installed in.
WBR_MEMORY_LIMIT ("64M", "1G", 0 for none) bounds the memory the reader may
hold per workbook, 64 MiB by default, as for ``wbr``.
"""

from ._errors import (CannotOpenError, DamagedCompoundFileError, LaterFormatError,
                      LibraryError, NotAWorkbookError, NoWorkbookStreamError, OutOfMemoryError,
                      ReadBudgetError, SheetError, TruncatedError, UnsupportedFormatError,
                      WorkbookError, WorkbookWarning)
from ._records import (Border, Borders, Cell, ColumnWidths, Font, Footer, Header, NumberFormat,
                       RowHeight, SheetInfo)
from ._workbook import Sheet, Source, Workbook, column_letters, open
from ._read_excel import read
from ._library import library_paths

__all__ = [
    "open", "read", "Workbook", "Sheet", "Source", "column_letters", "library_paths",
    "Cell", "NumberFormat", "Font", "Border", "Borders", "SheetInfo", "ColumnWidths", "RowHeight", "Header",
    "Footer",
    "WorkbookError", "CannotOpenError", "NotAWorkbookError", "NoWorkbookStreamError",
    "TruncatedError", "DamagedCompoundFileError", "LaterFormatError", "UnsupportedFormatError",
    "OutOfMemoryError", "ReadBudgetError", "SheetError", "LibraryError", "WorkbookWarning",
]

__version__ = "0.1.0"
