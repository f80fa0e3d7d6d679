"""The PEP 517 build backend of pyproject.toml: pip install . over CMake.

A wheel is the project's CMake build of the Python package with
WBR_PYTHON_BUNDLE_LIBRARIES on: the extension, the Python sources, and the
reader module and compound-file helper beside them (the package's
_install_paths.py names its own folder), as `cmake --install --component
python` puts them, stripped. The standard library only, so that pip needs no
build requirements and no network (--no-build-isolation with Debian's
python3-pip).

Config settings (pip --config-settings KEY=VALUE):
  build-dir   the CMake build folder, kept (default: a temporary one)
  build-type  CMAKE_BUILD_TYPE (default: Release)
"""

from __future__ import annotations

import base64
import hashlib
import os
import re
import shutil
import subprocess
import sys
import sysconfig
import tarfile
import tempfile
import zipfile
from pathlib import Path
from typing import Dict, List, Optional, Tuple

try:
    import tomllib
except ModuleNotFoundError:  # before Python 3.11: Debian's python3-tomli
    import tomli as tomllib

ROOT = Path(__file__).resolve().parent.parent

# Not in a source archive, outside a git checkout: build trees, outputs,
# caches, node packages.
_SDIST_SKIPPED = re.compile(
    r"^(build[^/]*|out|dist|\.git)(/|$)|(^|/)(__pycache__|node_modules)(/|$)")


def _project() -> Dict:
    with open(ROOT / "pyproject.toml", "rb") as f:
        return tomllib.load(f)["project"]


def _version() -> str:
    text = (ROOT / "CMakeLists.txt").read_text(encoding="utf-8")
    found = re.search(r"^project\(wbreader VERSION ([0-9.]+)", text, re.MULTILINE)
    if not found:
        raise RuntimeError("CMakeLists.txt names no project version")
    return found.group(1)


def _metadata() -> str:
    project = _project()
    lines = [
        "Metadata-Version: 2.1",
        f"Name: {project['name']}",
        f"Version: {_version()}",
        f"Summary: {project['description']}",
        f"License: {project['license']['text']}",
        f"Requires-Python: {project['requires-python']}",
    ]
    for extra, requirements in project.get("optional-dependencies", {}).items():
        lines.append(f"Provides-Extra: {extra}")
        lines += [f'Requires-Dist: {r}; extra == "{extra}"' for r in requirements]
    lines.append("Description-Content-Type: text/markdown")
    readme = (ROOT / project["readme"]).read_text(encoding="utf-8")
    return "\n".join(lines) + "\n\n" + readme


def _wheel_tag() -> str:
    """The interpreter's own tag: the extension is built for it alone."""
    python = f"cp{sys.version_info.major}{sys.version_info.minor}"
    platform = re.sub(r"[-.]", "_", sysconfig.get_platform())
    return f"{python}-{python}-{platform}"


def _dist_info_name() -> str:
    return f"{_project()['name']}-{_version()}.dist-info"


def _write_dist_info(folder: Path, tag: str) -> Path:
    info = folder / _dist_info_name()
    info.mkdir(parents=True, exist_ok=True)
    (info / "METADATA").write_text(_metadata(), encoding="utf-8")
    (info / "WHEEL").write_text(
        "Wheel-Version: 1.0\nGenerator: wbreader_pip_backend\n"
        f"Root-Is-Purelib: false\nTag: {tag}\n", encoding="utf-8")
    (info / "top_level.txt").write_text("wbreader\n", encoding="utf-8")
    shutil.copyfile(ROOT / "LICENSE", info / "LICENSE")
    return info


def _run(command: List[str]) -> None:
    print("+", " ".join(command), flush=True)
    subprocess.run(command, check=True)


def _build_package(build_dir: Path, build_type: str, stage: Path) -> Path:
    """CMake's build and install of the package; the installed package folder."""
    cmake = shutil.which("cmake")
    if cmake is None:
        raise RuntimeError("building wbreader needs cmake")
    configure = [cmake, "-S", str(ROOT), "-B", str(build_dir),
                 f"-DCMAKE_BUILD_TYPE={build_type}", "-DWBR_TESTS=OFF", "-DWBR_BENCH=OFF",
                 "-DWBR_PYTHON=ON", "-DWBR_PYTHON_BUNDLE_LIBRARIES=ON",
                 "-DWBR_PYTHON_DESTINATION=.", f"-DPython3_EXECUTABLE={sys.executable}"]
    if shutil.which("ninja") and not (build_dir / "CMakeCache.txt").exists():
        configure += ["-G", "Ninja"]
    _run(configure)
    build = [cmake, "--build", str(build_dir), "--target", "_wbreader"]
    if "CMAKE_BUILD_PARALLEL_LEVEL" not in os.environ:
        build += ["-j", str(min(os.cpu_count() or 1, 8))]
    _run(build)
    _run([cmake, "--install", str(build_dir), "--component", "python", "--prefix", str(stage)])
    package = stage / "wbreader"
    if not any(package.glob("_wbreader*")):
        raise RuntimeError("the build made no extension: python3-dev and python3-pybind11 "
                           "are needed (see CMake's output above)")
    return package


def _record_line(name: str, data: bytes) -> str:
    digest = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode()
    return f"{name},sha256={digest},{len(data)}"


def _zip_wheel(path: Path, package: Path, dist_info: Path) -> None:
    records = []
    # Files only: a wheel holds no links, and the package names its
    # libraries by their file names.
    entries: List[Tuple[Path, str]] = []
    for file in sorted(package.rglob("*")):
        if file.is_file() and not file.is_symlink() and "__pycache__" not in file.parts:
            entries.append((file, "wbreader/" + file.relative_to(package).as_posix()))
    for file in sorted(dist_info.iterdir()):
        entries.append((file, f"{dist_info.name}/{file.name}"))
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as wheel:
        for file, name in entries:
            data = file.read_bytes()
            info = zipfile.ZipInfo(name, date_time=(1980, 1, 1, 0, 0, 0))
            info.external_attr = (0o755 if os.access(file, os.X_OK) else 0o644) << 16
            info.compress_type = zipfile.ZIP_DEFLATED
            wheel.writestr(info, data)
            records.append(_record_line(name, data))
        record = f"{dist_info.name}/RECORD"
        records.append(f"{record},,")
        wheel.writestr(zipfile.ZipInfo(record, date_time=(1980, 1, 1, 0, 0, 0)),
                       "\n".join(records) + "\n")


# PEP 517 hooks.

def get_requires_for_build_wheel(config_settings: Optional[Dict] = None) -> List[str]:
    return []


def get_requires_for_build_sdist(config_settings: Optional[Dict] = None) -> List[str]:
    return []


def prepare_metadata_for_build_wheel(metadata_directory: str,
                                     config_settings: Optional[Dict] = None) -> str:
    return _write_dist_info(Path(metadata_directory), _wheel_tag()).name


def build_wheel(wheel_directory: str, config_settings: Optional[Dict] = None,
                metadata_directory: Optional[str] = None) -> str:
    settings = config_settings or {}
    tag = _wheel_tag()
    with tempfile.TemporaryDirectory(prefix="wbreader-wheel-") as scratch:
        scratch_path = Path(scratch)
        build_dir = Path(settings["build-dir"]).resolve() if "build-dir" in settings \
            else scratch_path / "build"
        package = _build_package(build_dir, settings.get("build-type", "Release"),
                                 scratch_path / "stage")
        dist_info = _write_dist_info(scratch_path / "meta", tag)
        name = f"{_project()['name']}-{_version()}-{tag}.whl"
        _zip_wheel(Path(wheel_directory) / name, package, dist_info)
    return name


def _source_files() -> List[str]:
    """The files of the source tree: git's (tracked, or new and not ignored)
    in a checkout, else all but the skipped ones."""
    if (ROOT / ".git").exists() and shutil.which("git"):
        listed = subprocess.run(
            ["git", "-C", str(ROOT), "ls-files", "-z", "--cached", "--others",
             "--exclude-standard"], check=True, capture_output=True).stdout
        names = [n.decode() for n in listed.split(b"\0") if n]
        return sorted(n for n in names if (ROOT / n).is_file())
    return sorted(f.relative_to(ROOT).as_posix() for f in ROOT.rglob("*")
                  if f.is_file() and not _SDIST_SKIPPED.search(f.relative_to(ROOT).as_posix()))


def build_sdist(sdist_directory: str, config_settings: Optional[Dict] = None) -> str:
    base = f"{_project()['name']}-{_version()}"
    name = f"{base}.tar.gz"
    with tarfile.open(Path(sdist_directory) / name, "w:gz") as archive:
        for relative in _source_files():
            archive.add(ROOT / relative, f"{base}/{relative}", recursive=False)
        with tempfile.TemporaryDirectory() as scratch:
            info = Path(scratch) / "PKG-INFO"
            info.write_text(_metadata(), encoding="utf-8")
            archive.add(info, f"{base}/PKG-INFO")
    return name
