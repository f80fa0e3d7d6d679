"""Finding and loading the reader and the compound-file helper.

The same settings as wbr's: the package reads through the reader core linked
into its extension, which gives each cell's stored value and type; the
environment variable WBR_MODULE names a reader module plugin to read through
instead (it gives the texts alone: the cells' values and types are None and
``to_pandas()`` gives the texts). The helper is WBR_OLE_LIBRARY, else the
build tree that made this package, else the library installed beside it (the
prefix's library folder, found relative to the package). Nothing is looked up
in the current folder or the system's library search path. WBR_MEMORY_LIMIT
("64M", "1G", 0 for none) bounds what the reader may hold per workbook, 64 MiB
by default.
"""

from __future__ import annotations

import os
import threading
from pathlib import Path
from typing import Optional, Sequence, Tuple

from . import _wbreader
from ._errors import BY_KIND, WorkbookError
from ._records import RECORD_TYPES

_wbreader.set_types(BY_KIND, WorkbookError, RECORD_TYPES)

_lock = threading.Lock()
_library: Optional[_wbreader.Library] = None


def _new_lock_in_child() -> None:
    # A thread that was loading the library at the fork is not in the child;
    # the lock it held would never be freed there.
    global _lock
    _lock = threading.Lock()


os.register_at_fork(after_in_child=_new_lock_in_child)


def _installed(folders: Sequence[str], names: Sequence[str]) -> str:
    here = Path(__file__).resolve().parent
    for folder in folders:
        for name in names:
            candidate = (here / folder / name)
            if candidate.is_file():
                return str(candidate)
    return ""


def library_paths() -> Tuple[str, str]:
    """The reader module plugin ("" for the linked reader core) and the
    compound-file helper that reading uses."""
    module = os.environ.get("WBR_MODULE", "")
    ole = os.environ.get("WBR_OLE_LIBRARY", "")
    try:
        from . import _build_paths  # type: ignore[attr-defined]
        ole = ole or _build_paths.OLE_LIBRARY
    except ImportError:
        pass
    try:
        from . import _install_paths  # type: ignore[attr-defined]
        ole = ole or _installed(_install_paths.LIBRARY_FOLDERS, _install_paths.OLE_LIBRARY_NAMES)
    except ImportError:
        pass
    return module, ole


def library() -> _wbreader.Library:
    """The loaded module, loaded on first use and kept for the process."""
    global _library
    with _lock:
        if _library is None:
            module, ole = library_paths()
            limit = os.environ.get("WBR_MEMORY_LIMIT")
            if limit:
                _library = _wbreader.Library(module, ole, _wbreader.parse_byte_size(limit))
            else:
                _library = _wbreader.Library(module, ole)
        return _library
