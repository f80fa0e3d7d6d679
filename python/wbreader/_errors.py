"""The exceptions of wbreader: one base class, a subclass for each kind of
bad input, each carrying the reader's one-line message. The class of a
failure is the one the reader's error table names for its code (the table
that the C API's statuses come from too), never chosen from a message."""

from __future__ import annotations

from typing import Optional

from . import _wbreader

__all__ = [
    "WorkbookError",
    "CannotOpenError",
    "NotAWorkbookError",
    "NoWorkbookStreamError",
    "TruncatedError",
    "DamagedCompoundFileError",
    "LaterFormatError",
    "UnsupportedFormatError",
    "ReadBudgetError",
    "OutOfMemoryError",
    "SheetError",
    "LibraryError",
    "WorkbookWarning",
]


class WorkbookError(Exception):
    """A workbook could not be read.

    ``message`` is the reader's one-line reason (without the file name),
    ``kind`` the short name of its code, such as ``"not-a-workbook"`` (the
    name ``wbr_status_name`` gives the C API's status of the same failure),
    ``filename`` the file or source it concerns, or None. ``str(error)`` is
    ``"FILE: message"``.
    """

    kind: str
    message: str
    filename: Optional[str]

    def __init__(self, message: str, kind: str = "workbook-error",
                 filename: Optional[str] = None) -> None:
        super().__init__(message)
        self.message = message
        self.kind = kind
        self.filename = filename

    def __str__(self) -> str:
        return f"{self.filename}: {self.message}" if self.filename else self.message

    def __reduce__(self):  # keeps kind and filename across processes
        return (type(self), (self.message, self.kind, self.filename))


class CannotOpenError(WorkbookError, OSError):
    """The file exists but cannot be opened or read."""


class NotAWorkbookError(WorkbookError):
    """Neither a workbook record stream nor a compound file holding one."""


class NoWorkbookStreamError(NotAWorkbookError):
    """A readable compound file without a workbook stream."""


class TruncatedError(WorkbookError):
    """The workbook's records end before its end-of-file record: the file was
    cut short, and reading it would give partial sheets."""


class DamagedCompoundFileError(WorkbookError):
    """A compound file (the .wb3 form) whose structure or workbook stream
    cannot be read."""


class LaterFormatError(NotAWorkbookError):
    """A compound file of a later format version, whose workbook stream this
    reader does not read."""


class UnsupportedFormatError(NotAWorkbookError):
    """A spreadsheet of the DOS era (Quattro Pro .wq1, .wq2; Lotus 1-2-3),
    told by its first record: this reader reads the Windows workbooks (.wb1,
    .wb2, .wb3)."""


class ReadBudgetError(WorkbookError):
    """Reading the workbook's sheets took more reads than its read budget: a
    workbook of very many records before its sheets and very many sheets."""


class OutOfMemoryError(WorkbookError, MemoryError):
    """The reader's memory pool refused an allocation."""


class SheetError(WorkbookError):
    """A sheet could not be opened or read."""


class LibraryError(WorkbookError):
    """The reader module or the compound-file helper cannot be loaded."""


class WorkbookWarning(UserWarning):
    """What an open read past without refusing the workbook: a record stream
    that stops after its last whole record, without its end-of-file record,
    is read with this warning (``open(..., strict=True)`` refuses it)."""


# The classes by the error table's names of the codes: each code's class is
# the one the table names (a code Python never meets names none).
BY_KIND = {name: globals()[class_name]
           for name, _status, class_name, _message in _wbreader.error_table() if class_name}
