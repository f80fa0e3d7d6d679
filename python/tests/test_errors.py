"""Each kind of bad input raises its exception with the reader's message,
from a path and from bytes alike."""

import io
import os
import subprocess
import sys

import pytest

import wbreader
import workbooks

STREAM = workbooks.typical_workbook()
COMPOUND = workbooks.compound_file(STREAM)

CASES = [
    # name, bytes, exception, start of the message
    ("empty", b"", wbreader.NotAWorkbookError, "not a Quattro Pro workbook: the file is empty"),
    ("text", b"hello, world\n" * 10, wbreader.NotAWorkbookError, "not a Quattro Pro workbook"),
    ("cut stream", STREAM[:-3], wbreader.TruncatedError, "truncated: "),
    ("cut in a record", STREAM[:100], wbreader.TruncatedError, "truncated: record 0x"),
    ("damaged compound", COMPOUND[:8] + b"\xff" * 600, wbreader.DamagedCompoundFileError,
     "a damaged compound file"),
    ("cut compound", COMPOUND[:700], wbreader.DamagedCompoundFileError,
     "a damaged compound file"),
    ("no workbook stream", workbooks.compound_file(STREAM, "Other"),
     wbreader.NoWorkbookStreamError, "a compound file without a workbook stream"),
    ("cut workbook stream", workbooks.compound_file(STREAM[:-3]), wbreader.TruncatedError,
     "truncated workbook stream: "),
    ("later format", workbooks.compound_file(STREAM, "NativeContent_MAIN"),
     wbreader.LaterFormatError, "a workbook of a later format version"),
]


@pytest.mark.parametrize("name, data, error, message", CASES, ids=[c[0] for c in CASES])
@pytest.mark.parametrize("as_path", [False, True], ids=["bytes", "path"])
def test_bad_input(tmp_path, name, data, error, message, as_path):
    source = data
    if as_path:
        source = tmp_path / "bad.wb3"
        source.write_bytes(data)
    with pytest.raises(error) as raised:
        wbreader.open(source)
    assert isinstance(raised.value, wbreader.WorkbookError)
    assert raised.value.message.startswith(message)
    assert str(raised.value).startswith(str(source) if as_path else "<bytes>: ")


def test_not_a_workbook_subclasses():
    assert issubclass(wbreader.NoWorkbookStreamError, wbreader.NotAWorkbookError)
    assert issubclass(wbreader.CannotOpenError, OSError)


def test_files_that_cannot_be_read(tmp_path):
    with pytest.raises(FileNotFoundError):
        wbreader.open(tmp_path / "missing.wb2")
    with pytest.raises(wbreader.CannotOpenError, match="is a directory"):
        wbreader.open(tmp_path)
    with pytest.raises(TypeError, match="binary"):
        wbreader.open(io.StringIO("text"))
    with pytest.raises(TypeError):
        wbreader.open(42)


def test_errors_survive_pickling():
    import pickle

    error = wbreader.TruncatedError("truncated: x", "truncated", "a.wb2")
    copy = pickle.loads(pickle.dumps(error))
    assert type(copy) is wbreader.TruncatedError and str(copy) == "a.wb2: truncated: x"


@pytest.mark.parametrize("limit, outcome", [
    ("1K", "OutOfMemoryError the memory limit"),
    ("64M", "ok"),
    ("lots", "ValueError not a size"),
])
def test_memory_limit_from_the_environment(tmp_path, limit, outcome):
    import os
    import subprocess
    import sys

    book = tmp_path / "book.wb2"
    book.write_bytes(workbooks.large_workbook(2000))
    script = ("import sys, wbreader\n"
              "try:\n"
              "    print(len(wbreader.open(sys.argv[1]).sheets[0].cells()) and 'ok')\n"
              "except Exception as e:\n"
              "    print(type(e).__name__, e)\n")
    done = subprocess.run([sys.executable, "-c", script, book], capture_output=True, text=True,
                          env={**os.environ, "WBR_MEMORY_LIMIT": limit})
    kind, _, message = outcome.partition(" ")
    assert done.stdout.startswith(kind), done.stdout + done.stderr
    assert message in done.stdout


@pytest.mark.filterwarnings("ignore::wbreader.WorkbookWarning")
def test_damaged_bytes_raise_or_read_never_crash():
    import random

    chooser = random.Random(14)
    for base in (STREAM, COMPOUND):
        for _ in range(150):
            data = bytearray(base)
            for _ in range(chooser.randint(1, 8)):
                data[chooser.randrange(len(data))] = chooser.randrange(256)
            if chooser.random() < 0.3:
                del data[chooser.randrange(len(data)):]
            try:
                with wbreader.open(bytes(data)) as workbook:
                    for sheet in workbook.sheets:
                        sheet.elements()
                        sheet.to_rows()
            except wbreader.WorkbookError:
                pass


# Each opens the file named by its first argument and says why it could not.
FIFO_READERS = {
    "Python": """
import sys, wbreader
try:
    wbreader.open(sys.argv[1])
except wbreader.WorkbookError as error:
    sys.exit(f"{error.kind}: {error.message}")
""",
    "C API": """
import ctypes, os, sys, wbreader
api = ctypes.CDLL(os.path.join(os.path.dirname(wbreader.library_paths()[1]),
                               "libwbreader-workbook.so.1"))
api.wbr_open_file.argtypes = [ctypes.c_char_p, ctypes.POINTER(ctypes.c_void_p)]
api.wbr_status_name.restype = api.wbr_error_message.restype = ctypes.c_char_p
book = ctypes.c_void_p()
status = api.wbr_open_file(os.fsencode(sys.argv[1]), ctypes.byref(book))
if status:
    sys.exit(f"{api.wbr_status_name(status).decode()}: {api.wbr_error_message().decode()}")
""",
}


@pytest.mark.parametrize("reader", list(FIFO_READERS))
def test_a_fifo_is_refused_at_once(tmp_path, reader):
    fifo = tmp_path / "book.wb2"
    os.mkfifo(fifo)
    # Waiting for a writer would wait for ever: the timeout ends it.
    done = subprocess.run([sys.executable, "-c", FIFO_READERS[reader], str(fifo)],
                          capture_output=True, text=True, timeout=10)
    assert done.returncode == 1
    assert done.stderr.strip() == "cannot-open: cannot open the file: not a regular file"
