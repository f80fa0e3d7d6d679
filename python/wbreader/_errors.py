"""The exceptions of wbreader: one base class, a subclass for each kind of
bad input, each carrying the reader's one-line message."""

from __future__ import annotations

from typing import Optional

__all__ = [
    "WorkbookError",
    "CannotOpenError",
    "NotAWorkbookError",
    "NoWorkbookStreamError",
    "TruncatedError",
    "DamagedCompoundFileError",
    "OutOfMemoryError",
    "SheetError",
    "LibraryError",
]


class WorkbookError(Exception):
    """A workbook could not be read.

    ``message`` is the reader's one-line reason (without the file name),
    ``kind`` a short name such as ``"not-a-workbook"``, ``filename`` the file
    or source it concerns, or None. ``str(error)`` is ``"FILE: message"``.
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
    """A compound file (the .wb3 form) whose structure cannot be read."""


class LaterFormatError(NotAWorkbookError):
    """A compound file of a later format version, whose workbook stream this
    reader does not read."""


class ReadBudgetError(WorkbookError):
    """Reading the workbook's sheets took more reads than its read budget: a
    workbook of very many records before its sheets and very many sheets."""


class OutOfMemoryError(WorkbookError, MemoryError):
    """The reader's memory pool refused an allocation."""


class SheetError(WorkbookError):
    """A sheet could not be opened or read."""


class LibraryError(WorkbookError):
    """The reader module or the compound-file helper cannot be loaded."""


# The classes by the reader's failure kinds.
BY_KIND = {
    "cannot-open": CannotOpenError,
    "not-a-workbook": NotAWorkbookError,
    "no-workbook-stream": NoWorkbookStreamError,
    "truncated": TruncatedError,
    "damaged-compound-file": DamagedCompoundFileError,
    "later-format": LaterFormatError,
    "read-budget": ReadBudgetError,
    "out-of-memory": OutOfMemoryError,
    "cannot-open-sheet": SheetError,
    "closed": SheetError,
    "no-sheets": SheetError,
    "no-module": LibraryError,
    "no-compound-helper": LibraryError,
}
