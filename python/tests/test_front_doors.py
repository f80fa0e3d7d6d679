"""The same bad inputs through every front end: the C API (through ctypes)
and Python fail with the same code of the reader's error table (the C
status's name is the Python error's kind, and the Python class is the one the
table names), at the same step, and wbr refuses each with exit status 1.
Each front end runs in a process of its own under a timeout, so that an
input that made one wait (a FIFO) fails the test instead of hanging it."""

import json
import os
import subprocess
import sys
from pathlib import Path

import pytest

import _wbreader_fixtures as fx
import wbreader
import workbooks
from conftest import BUILD

STREAM = workbooks.typical_workbook()
TABLE = {name: (status, class_name) for name, status, class_name, _ in
         wbreader._wbreader.error_table()}


def begun(version: int) -> bytes:
    return fx.RecordBuilder().begin_file(version).begin_sheet(0).extent(0, 0) \
        .label(0, 0, b"x").end_sheet().end_file().bytes()


def row_range_bomb() -> bytes:
    """Row-height ranges over every row: 1.3 million row nodes, beyond 64 MiB."""
    book = fx.RecordBuilder().begin_file().begin_sheet(0).extent(0, 0)
    for _ in range(20):
        book.record(0x105, bytes([0, 0, 0xFF, 0xFF, 0x2C, 0x01]))
    return book.number(0, 0, 1.5).end_sheet().end_file().bytes()


def rereads() -> bytes:
    """Records before the first sheet that every sheet's open reads again:
    more reads than the file's read budget."""
    book = fx.RecordBuilder().begin_file()
    for _ in range(60000):
        book.record(0x999, b"\0")
    for sheet in range(600):
        book.begin_sheet(0).extent(0, 0).number(0, 0, float(sheet)).end_sheet()
    return book.end_file().bytes()


def damaged_compound() -> bytes:
    return workbooks.compound_file(STREAM)[:8] + b"\xff" * 600


# name, bytes, the table's name of the failure, the step that fails
CASES = [
    ("empty", b"", "not-a-workbook", "open"),
    ("text", b"hello, world\n" * 10, "not-a-workbook", "open"),
    ("cut in a record", STREAM[:100], "truncated", "open"),
    ("cut workbook stream", workbooks.compound_file(STREAM[:-3]), "truncated", "open"),
    ("damaged compound", damaged_compound(), "damaged-compound-file", "open"),
    ("cut compound", workbooks.compound_file(STREAM)[:700], "damaged-compound-file", "open"),
    ("no workbook stream", workbooks.compound_file(STREAM, "Other"), "no-workbook-stream",
     "open"),
    ("later format", workbooks.compound_file(STREAM, "NativeContent_MAIN"), "later-format",
     "open"),
    ("DOS-era Quattro Pro", begun(0x5121), "unsupported-format", "open"),
    ("Lotus 1-2-3", begun(0x0404), "unsupported-format", "open"),
    ("memory limit", row_range_bomb(), "out-of-memory", "read"),
    ("read budget", rereads(), "read-budget", "read"),
]

C_SIDE = r"""
import ctypes, json, sys
api = ctypes.CDLL(sys.argv[1])
api.wbr_error_message.restype = ctypes.c_char_p
api.wbr_status_name.restype = ctypes.c_char_p
api.wbr_sheet_count.restype = ctypes.c_size_t
api.wbr_open_memory.argtypes = [ctypes.c_char_p, ctypes.c_size_t, ctypes.c_void_p]
def run(open_it):
    book = ctypes.c_void_p()
    status = open_it(ctypes.byref(book))
    if status != 0:
        return ["open", api.wbr_status_name(status).decode(), api.wbr_error_message().decode()]
    try:
        element = ctypes.create_string_buffer(4096)
        for index in range(api.wbr_sheet_count(book)):
            sheet = ctypes.c_void_p()
            status = api.wbr_sheet_open(book, ctypes.c_size_t(index), ctypes.byref(sheet))
            while status == 0:
                status = api.wbr_sheet_next(sheet, element)
            api.wbr_sheet_close(sheet)
            if status != 1:
                return ["read", api.wbr_status_name(status).decode(),
                        api.wbr_error_message().decode()]
        return ["ok", "ok", ""]
    finally:
        api.wbr_close(book)
out = {}
for path in sys.argv[2:]:
    out[path] = run(lambda handle: api.wbr_open_file(path.encode(), handle))
    if not path.endswith(".fifo"):
        data = open(path, "rb").read()
        out[path + " bytes"] = run(lambda handle: api.wbr_open_memory(data, len(data), handle))
print(json.dumps(out))
"""

PYTHON_SIDE = r"""
import json, sys, wbreader
def run(source):
    try:
        workbook = wbreader.open(source)
    except wbreader.WorkbookError as error:
        return ["open", error.kind, type(error).__name__, error.message]
    try:
        for sheet in workbook.sheets:
            sheet.cells()
    except wbreader.WorkbookError as error:
        return ["read", error.kind, type(error).__name__, error.message]
    return ["ok", "ok", "", ""]
out = {}
for path in sys.argv[1:]:
    out[path] = run(path)
    if not path.endswith(".fifo"):
        out[path + " bytes"] = run(open(path, "rb").read())
print(json.dumps(out))
"""


def c_api_library() -> Path:
    path = BUILD / "lib" / "libwbreader-workbook.so.1"
    if not path.is_file():
        pytest.skip(f"no C API library in {BUILD / 'lib'}")
    return path


def run_side(args, timeout=120):
    done = subprocess.run([sys.executable, "-c", *args], capture_output=True, text=True,
                          timeout=timeout, env={k: v for k, v in os.environ.items()
                                                if k != "WBR_MEMORY_LIMIT"})
    assert done.returncode == 0, done.stderr
    return json.loads(done.stdout)


@pytest.fixture(scope="module")
def inputs(tmp_path_factory):
    folder = tmp_path_factory.mktemp("front-doors")
    paths = {}
    for name, data, _, _ in CASES:
        path = folder / (name.replace(" ", "-") + ".wb2")
        path.write_bytes(data)
        paths[name] = str(path)
    fifo = folder / "pipe.fifo"
    os.mkfifo(fifo)
    paths["FIFO"] = str(fifo)
    return paths


def test_the_c_api_and_python_agree_on_every_bad_input(inputs, wbr):
    paths = list(inputs.values())
    c_side = run_side([C_SIDE, str(c_api_library()), *paths])
    python_side = run_side([PYTHON_SIDE, *paths])
    expected = [(name, inputs[name], kind, step) for name, _, kind, step in CASES]
    expected.append(("FIFO", inputs["FIFO"], "cannot-open", "open"))
    for name, path, kind, step in expected:
        for source in [path] + ([] if name == "FIFO" else [path + " bytes"]):
            c_step, c_kind, c_message = c_side[source]
            p_step, p_kind, p_class, p_message = python_side[source]
            assert (c_step, c_kind) == (step, kind), (source, c_message)
            assert (p_step, p_kind) == (step, kind), (source, p_message)
            assert p_class == TABLE[kind][1], source
            # The same words, but for what each adds of its own.
            core = p_message.replace(" (raise it with WBR_MEMORY_LIMIT)", "")
            assert c_message.endswith(core), (p_message, c_message)
            assert "--" not in p_message and "--" not in c_message
        # No output limit: the memory limit is what this compares.
        done = subprocess.run([wbr, "--output-limit", "0", "json", path, "-o", os.devnull],
                              capture_output=True,
                              text=True, timeout=60)
        assert done.returncode == 1, (name, done.stderr)
        assert done.stderr.count("\n") == 1 and path in done.stderr, done.stderr


def test_every_code_has_its_class():
    for name, (_status, class_name) in TABLE.items():
        if class_name:
            error = getattr(wbreader, class_name)
            assert issubclass(error, wbreader.WorkbookError), name
            assert wbreader._errors.BY_KIND[name] is error
    assert issubclass(wbreader.UnsupportedFormatError, wbreader.NotAWorkbookError)


def test_messages_name_what_python_offers_not_wbr_options(tmp_path):
    book = tmp_path / "bomb.wb2"
    book.write_bytes(row_range_bomb())
    script = ("import sys, wbreader\n"
              "from wbreader import batch\n"
              "try:\n"
              "    wbreader.open(sys.argv[1]).sheets[0].cells()\n"
              "except wbreader.OutOfMemoryError as e:\n"
              "    print(e.message)\n"
              "print(batch.convert_one(sys.argv[1], sys.argv[2], 'csv')['error'])\n")
    done = subprocess.run([sys.executable, "-c", script, book, tmp_path / "out"],
                          capture_output=True, text=True, timeout=120)
    lines = done.stdout.splitlines()
    assert len(lines) == 2, done.stdout + done.stderr
    for line in lines:
        assert "the memory limit of 64 MiB was reached" in line
        assert "WBR_MEMORY_LIMIT" in line and "--memory-limit" not in line, line

    compound = tmp_path / "book.wb3"
    compound.write_bytes(workbooks.compound_file(STREAM))
    script = ("import sys, wbreader\n"
              "try:\n"
              "    wbreader.open(sys.argv[1])\n"
              "except wbreader.LibraryError as e:\n"
              "    print(e.kind, e.message)\n")
    done = subprocess.run([sys.executable, "-c", script, compound], capture_output=True,
                          text=True, timeout=60,
                          env={**os.environ, "WBR_OLE_LIBRARY": str(tmp_path / "none.so")})
    assert done.stdout.startswith("no-reader a compound file, but the compound-file helper"), \
        done.stdout + done.stderr
    assert done.stdout.rstrip().endswith("(set WBR_OLE_LIBRARY)"), done.stdout
    assert "--ole-library" not in done.stdout


def test_a_workbook_without_its_end_of_file_record_warns_or_is_refused(tmp_path):
    no_end = STREAM[:-4]
    path = tmp_path / "no-end.wb2"
    path.write_bytes(no_end)
    for source in (no_end, path):
        with pytest.warns(wbreader.WorkbookWarning, match="read 4 sheets") as caught:
            workbook = wbreader.open(source)
        assert caught[0].filename == __file__
        assert workbook.warning == \
            "the workbook ends without its end-of-file record; read 4 sheets"
        assert workbook.sheets[0].to_rows() == wbreader.open(STREAM).sheets[0].to_rows()
        with pytest.raises(wbreader.TruncatedError, match="without an end-of-file record"):
            wbreader.open(source, strict=True)
    assert wbreader.open(STREAM).warning is None
    with pytest.warns(wbreader.WorkbookWarning):
        frames = wbreader.read(no_end, sheet_name=None)
    assert len(frames) == 4
