"""Opening workbooks from every kind of source, their sheets, cells and
layout, and to_rows() against wbr csv."""

import array
import ctypes
import io
import mmap
import subprocess
from pathlib import Path

import pytest

import wbreader
import workbooks


@pytest.fixture
def typical(tmp_path) -> Path:
    path = tmp_path / "typical.wb2"
    path.write_bytes(workbooks.typical_workbook())
    return path


EXPECTED_SHEETS = [("Budget", 1), ("Notes", 2), ("C", 3), ("Budget", 4)]


@pytest.mark.parametrize("kind", ["str", "pathlike", "bytes", "bytearray", "memoryview",
                                  "file object", "compound bytes"])
def test_every_source_gives_the_same_sheets(typical, kind):
    data = typical.read_bytes()
    source = {
        "str": str(typical), "pathlike": typical, "bytes": data, "bytearray": bytearray(data),
        "memoryview": memoryview(data), "file object": io.BytesIO(data),
        "compound bytes": workbooks.compound_file(data),
    }[kind]
    with wbreader.open(source) as workbook:
        assert [(s.name, s.number) for s in workbook.sheets] == EXPECTED_SHEETS
        assert [s.offset for s in workbook.sheets] == sorted(s.offset for s in workbook.sheets)
        assert workbook.sheets[0].to_rows()[0] == ["Item", "Cost"]
    assert workbook.closed


WORKBOOK = workbooks.typical_workbook()
assert len(WORKBOOK) % 4 == 0, "the buffer cases below cut the workbook into 4-byte items"


def every_second_byte(data: bytes) -> memoryview:
    mixed = bytearray(b"\xff" * (2 * len(data)))
    mixed[::2] = data
    return memoryview(mixed)[::2]


def strided_rows(data: bytes):
    numpy = pytest.importorskip("numpy")
    grid = numpy.full((4, len(data) // 2), 0xFF, dtype=numpy.uint8)
    grid[:, ::2] = numpy.frombuffer(data, dtype=numpy.uint8).reshape(4, -1)
    return grid[:, ::2]


def reversed_before_a_guard_page(data: bytes) -> memoryview:
    """A reversed view whose first byte is the last before an unreadable
    page: read from its first byte onwards, it would fault."""
    page = mmap.PAGESIZE
    mapping = mmap.mmap(-1, 2 * page)
    libc = ctypes.CDLL(None, use_errno=True)
    libc.mprotect.argtypes = [ctypes.c_void_p, ctypes.c_size_t, ctypes.c_int]
    address = ctypes.addressof(ctypes.c_char.from_buffer(mapping))
    assert libc.mprotect(address + page, page, 0) == 0  # PROT_NONE
    mapping[page - len(data):page] = data[::-1]
    return memoryview(mapping)[page - len(data):page][::-1]


# name: (the buffer, the bytes it holds in order)
BUFFERS = {
    "bytes": lambda: (WORKBOOK, WORKBOOK),
    "bytearray": lambda: (bytearray(WORKBOOK), WORKBOOK),
    "memoryview": lambda: (memoryview(WORKBOOK), WORKBOOK),
    "array": lambda: (array.array("B", WORKBOOK), WORKBOOK),
    "cast to 4-byte items": lambda: (memoryview(WORKBOOK).cast("I"), WORKBOOK),
    "2-D": lambda: (memoryview(WORKBOOK).cast("B", (4, len(WORKBOOK) // 4)), WORKBOOK),
    "reversed": lambda: (memoryview(WORKBOOK)[::-1], WORKBOOK[::-1]),
    "reversed back": lambda: (memoryview(WORKBOOK[::-1])[::-1], WORKBOOK),
    "every second byte": lambda: (every_second_byte(WORKBOOK), WORKBOOK),
    "2-D, every second column": lambda: (strided_rows(WORKBOOK), WORKBOOK),
    "reversed before a guard page": lambda: (reversed_before_a_guard_page(WORKBOOK), WORKBOOK),
}


def outcome(source):
    try:
        with wbreader.open(source) as workbook:
            return [(sheet.name, sheet.to_rows()) for sheet in workbook.sheets]
    except wbreader.WorkbookError as error:
        return type(error), error.message


@pytest.mark.parametrize("kind", list(BUFFERS))
def test_a_buffer_reads_as_the_bytes_it_holds_in_order(kind):
    source, held = BUFFERS[kind]()
    assert bytes(memoryview(source)) == held
    assert outcome(source) == outcome(held)
    if held == WORKBOOK:
        assert [name for name, _ in outcome(source)] == [name for name, _ in EXPECTED_SHEETS]


def test_sheets_match_wbr_sheets(wbr, typical):
    listed = subprocess.run([wbr, "sheets", typical], check=True, capture_output=True,
                            text=True).stdout.splitlines()
    with wbreader.open(typical) as workbook:
        assert [f"{s.number}\t{s.name}\t{s.offset}" for s in workbook.sheets] == listed
        assert workbook["Notes"].number == 2 and workbook[-1].number == 4
        assert workbook.sheet_names() == [name for name, _ in EXPECTED_SHEETS]


def test_cells_are_records_in_stream_order():
    with wbreader.open(workbooks.styled_workbook()) as workbook:
        heading, number = workbook.sheets[0].cells()
    assert (heading.row, heading.column, heading.ref, heading.text) == (1, 1, "A1", "Heading")
    assert heading.horizontal == "left" and number.horizontal == "right"
    assert heading.font == wbreader.Font("Times New Roman", 12, True, False, False, False)
    assert heading.borders.bottom == wbreader.Border("thin", "#000000")
    assert heading.borders.top is None
    assert (number.ref, number.text) == ("B2", "2.5")
    assert heading.kind == "cell"
    with pytest.raises(AttributeError):
        heading.text = "changed"


def test_elements_and_layout(samples):
    for path in samples:
        with wbreader.open(path) as workbook:
            for sheet in workbook.sheets:
                elements = sheet.elements()
                assert elements[0].kind == "sheet_info" and elements[0] == sheet.info
                assert [e for e in elements if e.kind == "cell"] == sheet.cells()
                widths = {}
                for run in (e for e in elements if e.kind == "column_widths"):
                    widths.update({c: run.width for c in range(run.first, run.last + 1)})
                assert sheet.column_widths == widths
                heights = [e for e in elements if e.kind == "row_height"]
                assert set(sheet.row_heights) == {e.row for e in heights}
                headers = [e.text for e in elements if e.kind == "header"]
                assert sheet.header == (headers[0] if headers else None)


def test_gantt_layout(samples):
    gantt = next((p for p in samples if p.name == "gantt.wb3"), None)
    if gantt is None:
        pytest.skip("no gantt.wb3")
    sheet = wbreader.open(gantt).sheets[0]
    assert sheet.column_widths == {1: 2400, 2: 1140, 4: 1140}
    assert sheet.info.default_column_width == 964


def wbr_csv(wbr, path, number):
    return subprocess.run([wbr, "csv", "--ragged", path, "--sheet", str(number)], check=True,
                          capture_output=True).stdout


def test_to_rows_equals_wbr_csv(wbr, typical, samples, tmp_path):
    compound = tmp_path / "typical.wb3"
    compound.write_bytes(workbooks.compound_file(typical.read_bytes()))
    for path in [typical, compound, *samples]:
        with wbreader.open(path) as workbook:
            assert not any(s.name.isdigit() for s in workbook.sheets)  # --sheet takes numbers
            for sheet in workbook.sheets:
                assert workbooks.csv_text(sheet.to_rows()) == wbr_csv(wbr, path, sheet.number), \
                    f"{path.name} sheet {sheet.number}"


def test_to_pandas(typical):
    for values in (False, True):
        frame = wbreader.open(typical).sheets[0].to_pandas(values=values)
        assert list(frame.columns) == ["A", "B", "C", "D"]
        assert list(frame.index) == [1, 2, 3, 4]
        assert frame.loc[2, "A"] == 'Caf\u00e9, "bar"'
        assert frame.loc[4, "D"] == ("42" if not values else 42.0)
        assert frame.loc[3].isna().all() and frame.loc[1, "C"] != frame.loc[1, "C"]
        empty = wbreader.open(typical).sheets[2].to_pandas(values=values)
        assert empty.shape == (0, 0)


def test_to_pandas_spans_the_used_range_only(tmp_path):
    path = tmp_path / "far.wb2"
    path.write_bytes(workbooks.record_stream([
        ("Far", [(255, 65535, "last")]),
        ("Offset", [(1, 1, "B2"), (3, 2, "D3")]),
    ]))
    with wbreader.open(path) as workbook:
        for values in (True, False):
            far = workbook["Far"].to_pandas(values=values)
            assert far.shape == (1, 1)
            assert list(far.index) == [65536] and list(far.columns) == ["IV"]
            assert far.loc[65536, "IV"] == "last"
            offset = workbook["Offset"].to_pandas(values=values)
            assert list(offset.index) == [2, 3] and list(offset.columns) == ["B", "C", "D"]
            assert offset.loc[2, "B"] == "B2" and offset.loc[3, "D"] == "D3"
            assert offset.loc[2, ["C", "D"]].isna().all()
            assert offset.loc[3, ["B", "C"]].isna().all()
    # read() too reads the used range alone, its first row the header.
    frames = wbreader.read(path, sheet_name=None, header=None)
    assert frames["Far"].shape == (1, 1) and list(frames["Far"].columns) == ["IV"]
    assert list(frames["Offset"].columns) == ["B", "C", "D"]
    assert list(wbreader.read(path, sheet_name="Offset").columns) == ["B2", "Unnamed: 1",
                                                                      "Unnamed: 2"]


@pytest.mark.parametrize("sheet_name, expected", [
    (0, "Item"),
    (1, None),
    (-1, "again"),
    ("Notes", None),
    ("Budget", "Item"),  # the first of two sheets of that name
])
def test_read_one_sheet(typical, sheet_name, expected):
    frame = wbreader.read(typical, sheet_name=sheet_name, header=None)
    assert (frame.iloc[0, 0] if expected else None) == expected


def test_read_several_sheets(typical):
    chosen = wbreader.read(typical, sheet_name=["Notes", 0, 2], header=None)
    assert list(chosen) == ["Notes", 0, 2]
    assert chosen["Notes"].loc[0, "B"] == "only B3"  # its used range alone
    every = wbreader.read(typical.read_bytes(), sheet_name=None, header=None)
    assert list(every) == ["Budget", "Notes", "C", "Budget-2"]
    assert every["Budget-2"].loc[0, "A"] == "again"
    assert wbreader.read(typical, header=None).equals(every["Budget"])


@pytest.mark.parametrize("sheet_name, error, message", [
    (4, ValueError, "Worksheet index 4 is invalid, 4 worksheets found"),
    ("Missing", ValueError, "Worksheet named 'Missing' not found"),
    (["Notes", "Missing"], ValueError, "Missing"),
    (1.5, TypeError, "sheet_name"),
])
def test_read_a_missing_sheet(typical, sheet_name, error, message):
    with pytest.raises(error, match=message):
        wbreader.read(typical, sheet_name=sheet_name)


def test_closed_workbook(typical):
    workbook = wbreader.open(typical)
    sheet = workbook.sheets[0]
    workbook.close()
    workbook.close()
    with pytest.raises(ValueError, match="closed"):
        sheet.cells()


def test_to_xlsx_and_to_ods_keep_values_and_shown_texts(tmp_path):
    """Read back by openpyxl and odfpy, not by wbreader."""
    openpyxl = pytest.importorskip("openpyxl")
    opendocument = pytest.importorskip("odf.opendocument")
    import odf.table
    import odf.text

    source = tmp_path / "book.wb2"
    source.write_bytes(workbooks.typical_workbook())
    with wbreader.open(source) as workbook:
        workbook.to_xlsx(tmp_path / "book.xlsx")
        workbook.to_ods(tmp_path / "book.ods")
        sheet = workbook.sheets[0]
        cells = [c for c in sheet.cells() if c.text is not None]
    book = openpyxl.load_workbook(tmp_path / "book.xlsx")
    for cell in cells:
        got = book.worksheets[0].cell(row=cell.row, column=cell.column).value
        if cell.type == "number":
            assert got == pytest.approx(cell.value)
        elif cell.type == "text":
            assert got == cell.value.replace("\r\n", "\n")  # a line feed alone in XLSX
    document = opendocument.load(str(tmp_path / "book.ods"))
    texts = [str(p) for p in document.spreadsheet.getElementsByType(odf.text.P)]
    assert texts[:3] == [c.text.strip() for c in cells[:3]]


def test_to_xlsx_and_to_ods_from_bytes_and_file_objects(tmp_path):
    """A workbook opened from bytes or a file object writes what the same
    workbook opened from its path writes (read back by openpyxl)."""
    openpyxl = pytest.importorskip("openpyxl")
    pytest.importorskip("odf.opendocument")

    source = tmp_path / "book.wb2"
    source.write_bytes(workbooks.typical_workbook())

    def written(workbook, stem):
        with workbook:
            workbook.to_xlsx(tmp_path / f"{stem}.xlsx")
            workbook.to_ods(tmp_path / f"{stem}.ods")
        sheet = openpyxl.load_workbook(tmp_path / f"{stem}.xlsx").worksheets[0]
        cells = [(c.coordinate, c.value, c.number_format, c.font.b, c.fill.fgColor.rgb)
                 for row in sheet.iter_rows() for c in row]
        return cells, (tmp_path / f"{stem}.ods").read_bytes()

    from_path = written(wbreader.open(source), "path")
    assert from_path[0]
    assert written(wbreader.open(source.read_bytes()), "bytes") == from_path
    with source.open("rb") as f:
        assert written(wbreader.open(f), "file") == from_path


def test_to_ods_into_a_folder_that_is_a_file_and_on_a_closed_workbook(tmp_path, typical):
    (tmp_path / "file").write_text("")
    workbook = wbreader.open(typical)
    with pytest.raises(OSError):
        workbook.to_ods(tmp_path / "file" / "book.ods")
    workbook.close()
    with pytest.raises(ValueError, match="closed"):
        workbook.to_xlsx(tmp_path / "book.xlsx")
