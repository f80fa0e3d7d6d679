#!/usr/bin/env bash
# The Debian packages, built as Debian builds them: the compiler and linker
# flags of dpkg-buildflags (with all hardening; the preprocessor's flags go
# with the compiler's, as debhelper passes them to CMake), /usr as the
# prefix, then cpack: libwbreader1, libwbreader-dev, wbr and
# python3-wbreader in BUILD/deb/ (BUILD: the argument, else build-deb/).
# As root it installs what it needs; otherwise it prints the command.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
# A relative folder is the caller's; cpack runs inside it, so make it absolute.
build="$(realpath -m "${1:-$root/build-deb}")"
jobs=$(nproc); [ "$jobs" -gt 8 ] && jobs=8

"$root/scripts/install-packages.sh" dpkg-dev file
# dpkg-buildflags maps the current folder to "." in debug information.
cd "$root"
eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_INSTALL_PREFIX=/usr -DWBR_TESTS=OFF -DWBR_BENCH=OFF \
  -DCMAKE_C_FLAGS="$CPPFLAGS $CFLAGS" -DCMAKE_CXX_FLAGS="$CPPFLAGS $CXXFLAGS" \
  -DCMAKE_EXE_LINKER_FLAGS="$LDFLAGS" -DCMAKE_SHARED_LINKER_FLAGS="$LDFLAGS" \
  -DCMAKE_MODULE_LINKER_FLAGS="$LDFLAGS" >/dev/null
cmake --build "$build" -j "$jobs"
rm -rf "$build/deb"
(cd "$build" && cpack -G DEB -B "$build/deb" >/dev/null)
ls "$build"/deb/*.deb
