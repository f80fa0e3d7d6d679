"""Every line that wbr json writes, lean and --full, validated against the
JSON Schema installed with the package (schema/json-lines.schema.json)."""

import json
import subprocess
from pathlib import Path

import jsonschema
import pytest

import wbreader

import test_values
import workbooks
from conftest import BUILD, REPO

SCHEMA = Path("wbreader", "schema", "json-lines.schema.json")


def schema_path() -> Path:
    """The schema installed beside the package (PREFIX/share/wbreader/schema,
    the package being in PREFIX/lib/python3/dist-packages), else the
    repository's."""
    installed = Path(wbreader.__file__).resolve().parents[4] / "share" / SCHEMA
    return installed if installed.is_file() else REPO / "schema" / SCHEMA.name


@pytest.fixture(scope="module")
def validator():
    schema = json.loads(schema_path().read_text(encoding="utf-8"))
    jsonschema.Draft202012Validator.check_schema(schema)
    return jsonschema.Draft202012Validator(schema)


def lines(wbr, book, *options):
    out = subprocess.run([wbr, "json", *options, book], check=True, capture_output=True).stdout
    return [json.loads(line) for line in out.decode("utf-8").splitlines()]


def books(tmp_path, samples):
    made = {"typed.wb2": test_values.typed_workbook(),
            "table.wb2": test_values.table_workbook(),
            "typical.wb2": workbooks.typical_workbook(),
            "styled.wb3": workbooks.compound_file(workbooks.styled_workbook())}
    paths = []
    for name, data in made.items():
        path = tmp_path / name
        path.write_bytes(data)
        paths.append(path)
    return paths + list(samples)


@pytest.mark.parametrize("options", [(), ("--full",)], ids=["lean", "full"])
def test_every_line_matches_the_schema(wbr, validator, tmp_path, sample_files_or_none, options):
    kinds = set()
    for book in books(tmp_path, sample_files_or_none):
        for line in lines(wbr, book, *options):
            errors = sorted(validator.iter_errors(line), key=str)
            assert not errors, f"{book.name}: {line}: {errors[0].message}"
            kinds.add((line["kind"], line.get("type")))
    for expected in ["number", "date", "time", "datetime", "text", "error"]:
        assert ("cell", expected) in kinds


def test_the_plugin_face_matches_the_schema_with_null_values(wbr, validator, tmp_path):
    book = tmp_path / "typed.wb2"
    book.write_bytes(test_values.typed_workbook())
    module = BUILD / "lib" / "libwbreader.so"
    if not module.exists():
        pytest.skip("no plugin in the build tree")
    for options in [(), ("--full",)]:
        for line in lines(wbr, book, "--module", str(module), *options):
            assert not list(validator.iter_errors(line)), line
            if line["kind"] == "cell":
                assert line["type"] is None and line["value"] is None


@pytest.mark.parametrize("change", [
    lambda cell: cell.update(extra=1),
    lambda cell: cell.pop("serial"),
    lambda cell: cell.update(value=41689),
    lambda cell: cell.update(type="day"),
    lambda cell: cell.update(formula=False),
], ids=["an unknown field", "a date without its serial", "a date as a number",
        "an unknown type", "formula false"])
def test_the_schema_refuses_what_wbr_never_writes(wbr, validator, tmp_path, change):
    book = tmp_path / "typed.wb2"
    book.write_bytes(test_values.typed_workbook())
    for options in [(), ("--full",)]:
        date = next(line for line in lines(wbr, book, *options) if line.get("type") == "date")
        assert validator.is_valid(date)
        change(date)
        assert not validator.is_valid(date)
