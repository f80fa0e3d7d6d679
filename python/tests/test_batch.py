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
                                  dashboard_address=":0") as local:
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


def test_batch_shapes_md_as_wbr_does(wbr, tree, cluster):
    root, inputs = tree
    outdir, expected = root / "out-one-table", root / "wbr-one-table"
    batch.run(inputs, str(outdir), "md", scheduler=cluster.scheduler_address, regions=False)
    done = subprocess.run([wbr, "convert", "--quiet", "--to", "md", "--no-regions", "-o",
                           expected, *inputs], capture_output=True, text=True)
    assert done.returncode == 1, done.stderr
    got = files_below(outdir)
    assert got == files_below(expected)
    wbr_tree(wbr, inputs, root / "wbr-regions", "md")
    assert got != files_below(root / "wbr-regions")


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


@pytest.fixture(scope="module")
def migration_tree(tmp_path_factory):
    """Workbooks with fallbacks in xlsx and ods, one without its end-of-file
    record, and files of other Quattro Pro generations."""
    from test_values import typed_workbook

    inputs = tmp_path_factory.mktemp("migration") / "in"
    inputs.mkdir()
    (inputs / "typed.wb2").write_bytes(typed_workbook())
    (inputs / "renamed.wb2").write_bytes(workbooks.record_stream(
        [("A name longer than thirty-one letters [x]", [(0, 0, "x")]), ("B", [(0, 0, 1)])],
        cut=4))
    (inputs / "plain.wb2").write_bytes(workbooks.typical_workbook())
    (inputs / "old.WQ1").write_bytes(b"\x00\x00\x02\x00\x04\x04")
    (inputs / "later.qpw").write_bytes(b"")
    return inputs


def fallback_counts(wbr, book: str, fmt: str, scratch: Path):
    """A workbook's fallbacks by kind, as wbr lists them one a line."""
    listed = scratch / "fallbacks.jsonl"
    subprocess.run([wbr, fmt, book, "-o", scratch / f"book.{fmt}", "--fallbacks", listed],
                   check=True, capture_output=True)
    kinds = [json.loads(line)["kind"] for line in listed.read_text().splitlines()]
    return {"cells": kinds.count("format"), "sheet_names": kinds.count("sheet-name"),
            "dates_moved": kinds.count("date-moved"), "dates_as_text": kinds.count("date-as-text")}


@pytest.mark.parametrize("fmt", ["xlsx", "ods", "csv"])
def test_manifest_carries_fallbacks_warnings_and_skipped_files(wbr, migration_tree, cluster,
                                                               tmp_path, fmt):
    records = batch.run([str(migration_tree)], str(tmp_path / "out"), fmt,
                        scheduler=cluster.scheduler_address)
    by_name = {Path(r["file"]).name: r for r in records}
    assert {n: r["status"] for n, r in by_name.items()} == {
        "typed.wb2": "converted", "renamed.wb2": "converted", "plain.wb2": "converted",
        "old.WQ1": "skipped", "later.qpw": "skipped"}
    assert by_name["old.WQ1"]["warning"].startswith("a DOS-era workbook (.wq1)")
    assert by_name["later.qpw"]["warning"].startswith("a later-format workbook (.qpw)")
    assert by_name["renamed.wb2"]["warning"] == \
        "the workbook ends without its end-of-file record; read 2 sheets"
    assert by_name["typed.wb2"]["warning"] is None
    for name in ("typed.wb2", "renamed.wb2", "plain.wb2"):
        record = by_name[name]
        if fmt == "csv":
            assert record["fallbacks"] is None
        else:
            assert record["fallbacks"] == fallback_counts(wbr, record["file"], fmt, tmp_path)
    if fmt == "xlsx":  # each kind seen at least once
        assert by_name["typed.wb2"]["fallbacks"]["dates_moved"] > 0
        assert by_name["renamed.wb2"]["fallbacks"]["sheet_names"] == 1
    if fmt == "ods":
        assert by_name["typed.wb2"]["fallbacks"]["cells"] > 0


def test_command_line_lists_skipped_files_and_warnings(migration_tree, tmp_path):
    done = subprocess.run([sys.executable, "-m", "wbreader.batch", str(migration_tree), "-o",
                           tmp_path, "--workers", "1", "--to", "xlsx"], capture_output=True,
                          text=True, env=os.environ)
    assert done.returncode == 0, done.stderr  # skipped files and warnings fail nothing
    lines = done.stderr.splitlines()
    assert any(line.endswith("old.WQ1: skipped: a DOS-era workbook (.wq1), which this reader "
                             "does not read; it reads .wb1, .wb2 and .wb3") for line in lines)
    assert any(line.endswith("renamed.wb2: warning: the workbook ends without its end-of-file "
                             "record; read 2 sheets") for line in lines)
    assert lines[-1].startswith("converted 3, failed 0, skipped 2, cells ")
    assert "sheet names changed" in lines[-1] and "dates moved a day" in lines[-1]


def test_shares_are_balanced_by_size(tmp_path):
    sizes = [9000, 10, 4000, 4000, 3000, 2000, 1000, 500, 7000, 6000, 0]
    jobs = []
    for i, size in enumerate(sizes):
        (tmp_path / f"{i}.wb2").write_bytes(b"x" * size)
        jobs.append((str(tmp_path / f"{i}.wb2"), f"out{i}"))
    jobs.append((str(tmp_path / "gone.wb2"), "gone"))  # a file that went away weighs nothing
    for count in (1, 3, 4, 12, 40):
        shares = batch._shares(jobs, count)
        assert sorted(i for share in shares for i in share) == list(range(len(jobs)))
        assert len(shares) == min(count, len(jobs))
        loads = [sum(sizes[i] if i < len(sizes) else 0 for i in share) for share in shares]
        assert loads == sorted(loads, reverse=True)  # the heaviest share starts first
        assert loads[0] - loads[-1] <= max(sizes)
    assert batch._shares(jobs, 3) and [len(s) for s in batch._shares(jobs[:2], 5)] == [1, 1]


FAILING_SHARES = """
from wbreader import batch
real = batch.convert_share
def failing(jobs, format, csv):
    if len(jobs) > 1 or any("refused" in source for source, _ in jobs):
        raise RuntimeError("this worker refuses shares")
    return real(jobs, format, csv)
batch.convert_share = failing
"""


def test_a_failed_share_is_dealt_again_a_workbook_a_task(tmp_path):
    distributed = pytest.importorskip("distributed")
    inputs = tmp_path / "in"
    inputs.mkdir()
    for name in ("a", "b", "c", "d", "e", "refused"):
        (inputs / f"{name}.wb2").write_bytes(workbooks.typical_workbook())
    with distributed.LocalCluster(n_workers=1, threads_per_worker=1, processes=True,
                                  dashboard_address=":0") as local:
        with distributed.Client(local) as client:
            client.run(exec, FAILING_SHARES, {})
        records = batch.run([str(inputs)], str(tmp_path / "out"), "json",
                            scheduler=local.scheduler_address)
    assert [Path(r["file"]).stem for r in records] == ["a", "b", "c", "d", "e", "refused"]
    assert [r["status"] for r in records] == ["converted"] * 5 + ["failed"]
    assert records[-1]["error"] == "the worker failed: RuntimeError('this worker refuses shares')"
    assert all((tmp_path / "out" / f"{n}.jsonl").is_file() for n in "abcde")
