"""Where the suite finds what it tests: the wbreader package on PYTHONPATH
(an installed one, or the build tree's python/ folder), the fixture builder
and wbr in the build tree (WBR_BUILD_DIR, by default build/ of the
repository), and the real workbooks beside the repository."""

import os
import sys
from pathlib import Path

import pytest

REPO = Path(__file__).resolve().parents[2]
BUILD = Path(os.environ.get("WBR_BUILD_DIR", REPO / "build")).resolve()
SAMPLES = Path(os.environ.get("WBR_SAMPLES_DIR", REPO.parent / "shared" / "samples"))


def _use_folder(folder: Path) -> None:
    """Puts a folder on the import path of this process and of the worker
    processes it starts."""
    sys.path.insert(0, str(folder))
    paths = os.environ.get("PYTHONPATH", "")
    os.environ["PYTHONPATH"] = str(folder) + (os.pathsep + paths if paths else "")


try:
    import wbreader  # noqa: F401
except ImportError:
    _use_folder(BUILD / "python")
_use_folder(BUILD / "python" / "fixtures")


@pytest.fixture(scope="session")
def wbr() -> Path:
    path = BUILD / "cli" / "wbr"
    if not path.is_file():
        pytest.skip(f"no wbr in {BUILD}")
    return path


def sample_files():
    if not SAMPLES.is_dir():
        return []
    return sorted(p for p in SAMPLES.iterdir() if p.suffix.lower() in (".wb1", ".wb2", ".wb3"))


@pytest.fixture(scope="session")
def samples():
    files = sample_files()
    if not files:
        pytest.skip("the samples folder is absent")
    return files


@pytest.fixture(scope="session")
def sample_files_or_none():
    """The real workbooks, or none when the samples folder is absent."""
    return sample_files()
