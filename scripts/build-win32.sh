#!/usr/bin/env bash
# The 32-bit Windows build: wbreader.dll, cfstore.dll and wbr.exe (and the
# bare test host) in build-win32/, cross-compiled with Debian's mingw-w64.
# As root it installs what it needs (the compiler, wine32 to run the results
# and python3 for scripts/win32-check.sh); otherwise it prints the command. WBR_WIN32_BUILD names another
# build folder.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
dir="${WBR_WIN32_BUILD:-$root/build-win32}"

# zlib's mingw package gives wbr.exe the ODS writer; there is no mingw
# package of libxlsxwriter, so wbr.exe writes no XLSX.
packages=(cmake ninja-build g++-mingw-w64-i686 binutils-mingw-w64-i686 wine wine32:i386 libcli11-dev
          libz-mingw-w64-dev python3)
"$root/scripts/install-packages.sh" "${packages[@]}"

jobs=$(nproc)
[ "$jobs" -gt 8 ] && jobs=8
cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-i686.cmake" \
  -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$dir" -j "$jobs"
for f in wbreader.dll cfstore.dll wbr.exe; do
  [ -f "$dir/$f" ] || { echo "build-win32: $dir/$f was not made"; exit 1; }
done
echo "build-win32: $dir/wbreader.dll $dir/cfstore.dll $dir/wbr.exe"
