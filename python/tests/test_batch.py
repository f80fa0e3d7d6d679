"""The batch over a folder tree with a damaged and a truncated workbook on a
LocalCluster of two worker processes: the tree wbr writes, byte for byte,
and a manifest line for every workbook."""

import json
import os
import subprocess
import sys
from pathlib import Path

import pytest

import wbreader
import workbooks
from wbreader import batch

FORMATS = ["csv", "json", "html", "md", "xlsx", "ods"]


@pytest.fixture(scope="module")
def tree(tmp_path_factory):
    root = tmp_path_factory.mktemp("batch")
    inputs = root / "in"
    (inputs / "a" / "b").mkdir(parents=True)
    (inputs / "c").mkdir()
    typical = workbooks.typical_workbook()
    (inputs / "a" / "book.wb2").write_bytes(typical)
    (inputs / "a" / "book.wb3").write_bytes(workbooks.compound_file(typical))
    (inputs / "a" / "b" / "large.WB2").write_bytes(workbooks.large_workbook(3000))
    (inputs / "a" / "b" / "notes.txt").write_text("not a workbook file name\n")
    (inputs / "c" / "styled.wb1").write_bytes(workbooks.styled_workbook())
    (inputs / "c" / "cut.wb2").write_bytes(typical[:-5])
    (inputs / "damaged.wb3").write_bytes(workbooks.compound_file(typical)[:700])
    single = root / "single.wb2"
    single.write_bytes(workbooks.record_stream([("Only", [(0, 0, "x")])]))
    return root, [str(inputs), str(single)]


@pytest.fixture(scope="module")
def cluster():
    distributed = pytest.importorskip("distributed")
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                  dashboard_address=None) as local:
        yield local


def files_below(folder: Path):
    return {str(p.relative_to(folder)): p.read_bytes() for p in sorted(folder.rglob("*"))
            if p.is_file() and p.name != "manifest.jsonl"}


def wbr_tree(wbr, inputs, outdir: Path, fmt: str) -> None:
    """The tree wbr convert writes."""
    done = subprocess.run([wbr, "convert", "--quiet", "-j", "2", "--to", fmt, "-o", outdir,
                           *inputs], capture_output=True, text=True)
    assert done.returncode == 1, done.stderr  # the damaged and the cut workbook
    assert "damaged.wb3" in done.stderr


@pytest.mark.parametrize("fmt", FORMATS)
def test_batch_writes_what_wbr_writes(wbr, tree, cluster, fmt):
    root, inputs = tree
    outdir, expected = root / f"out-{fmt}", root / f"wbr-{fmt}"
    records = batch.run(inputs, str(outdir), fmt, scheduler=cluster.scheduler_address)
    wbr_tree(wbr, inputs, expected, fmt)
    got = files_below(outdir)
    assert got == files_below(expected)
    assert any(name.startswith("a/book.wb2") for name in got)  # names kept apart
    assert any(name.startswith("single") for name in got)  # a file lands in OUTDIR

    manifest = [json.loads(line) for line in (outdir / "manifest.jsonl").read_text().splitlines()]
    assert sorted(manifest, key=lambda r: r["file"]) == sorted(records, key=lambda r: r["file"])
    by_name = {Path(r["file"]).name: r for r in manifest}
    assert set(by_name) == {"book.wb2", "book.wb3", "large.WB2", "styled.wb1", "cut.wb2",
                            "damaged.wb3", "single.wb2"}
    assert by_name["damaged.wb3"]["status"] == "failed"
    assert by_name["damaged.wb3"]["error"] == "a damaged compound file"
    assert by_name["cut.wb2"]["error"].startswith("truncated: ")
    for name in ["book.wb2", "book.wb3", "large.WB2", "styled.wb1", "single.wb2"]:
        record = by_name[name]
        with wbreader.open(record["file"]) as workbook:
            cells = sum(len(sheet.cells()) for sheet in workbook.sheets)
            assert (record["status"], record["error"]) == ("converted", None)
            assert (record["sheets"], record["cells"]) == (len(workbook.sheets), cells)
        assert record["seconds"] >= 0


def test_batch_shapes_csv_as_wbr_does(wbr, tree, cluster):
    root, inputs = tree
    options = ["--ragged", "--delimiter", ";", "--bom", "--lf"]
    outdir, expected = root / "out-shaped", root / "wbr-shaped"
    batch.run(inputs, str(outdir), "csv", scheduler=cluster.scheduler_address, delimiter=";",
              ragged=True, bom=True, lf=True)
    done = subprocess.run([wbr, "convert", "--quiet", "--to", "csv", *options, "-o", expected,
                           *inputs], capture_output=True, text=True)
    assert done.returncode == 1, done.stderr
    got = files_below(outdir)
    assert got == files_below(expected)
    assert all(content.startswith(b"\xef\xbb\xbf") and b"\r\n" not in content
               for name, content in got.items()
               if name.startswith("a/b/large") and name.endswith(".csv"))
    with pytest.raises(ValueError, match="delimiter"):
        batch.run(inputs, str(root / "never"), "csv", delimiter=";;")
    assert not (root / "never").exists()


def test_command_line_on_two_local_workers(tree, tmp_path):
    _, inputs = tree
    done = subprocess.run([sys.executable, "-m", "wbreader.batch", *inputs, "-o", tmp_path,
                           "--workers", "2", "--to", "json"], capture_output=True, text=True,
                          env=os.environ)
    assert done.returncode == 1, done.stderr
    lines = done.stderr.splitlines()
    assert any("damaged.wb3: a damaged compound file" in line for line in lines)
    assert lines[-1].startswith("converted 5, failed 2, cells ")
    assert "\r" not in done.stderr  # no progress bar off a terminal
    assert (tmp_path / "single.jsonl").is_file()


def test_a_workbook_named_like_the_manifest(cluster, tmp_path):
    book = tmp_path / "in" / "manifest.wb2"
    book.parent.mkdir()
    book.write_bytes(workbooks.typical_workbook())
    records = batch.run([str(book.parent)], str(tmp_path / "out"), "json",
                        scheduler=cluster.scheduler_address)
    assert [r["status"] for r in records] == ["failed"]
    assert "is the manifest" in records[0]["error"]


def test_command_line_usage():
    for wrong in (["--workers", "2", "--scheduler", "tcp://127.0.0.1:1"], ["--delimiter", '"']):
        done = subprocess.run([sys.executable, "-m", "wbreader.batch", "x", "-o", "y", *wrong],
                              capture_output=True)
        assert done.returncode == 2


def test_progress_bar_on_a_terminal(tree, tmp_path):
    import pty

    _, inputs = tree
    leader, follower = pty.openpty()
    done = subprocess.run([sys.executable, "-m", "wbreader.batch", *inputs, "-o", tmp_path,
                           "--workers", "1"], stderr=follower, stdout=subprocess.DEVNULL,
                          env=os.environ)
    os.close(follower)
    shown = b""
    while True:
        try:
            piece = os.read(leader, 65536)
        except OSError:
            break
        if not piece:
            break
        shown += piece
    os.close(leader)
    assert done.returncode == 1
    assert b"\r[" in shown and b"7/7" in shown and b"files/s" in shown
