#!/usr/bin/env bash
# The whole test run: style, the native build with its tests and export check,
# the same tests in an optimised (Release) build,
# the same tests under AddressSanitizer and UndefinedBehaviorSanitizer, the
# 32-bit build with its tests, the 32-bit Windows build under wine, the
# installed tree moved and used with the Debian packages and pip's install
# of the Python package, the Python package
# installed into a temporary prefix with its pytest suite, bounded fuzzing, and
# memcheck over the samples.
# Phases can be named to run only some: style native release asan m32 win32
# install python fuzz memcheck.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
"$root/scripts/setup-build.sh"
"$root/scripts/setup.sh"

jobs=$(nproc)
[ "$jobs" -gt 8 ] && jobs=8
phases=("$@")
[ ${#phases[@]} -eq 0 ] && phases=(style native release asan m32 win32 install python fuzz memcheck)
want() { local p; for p in "${phases[@]}"; do [ "$p" = "$1" ] && return 0; done; return 1; }

build() {  # build DIR [cmake options...]
  local dir="$1"; shift
  cmake -S "$root" -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
}

if want style; then
  echo "== style"
  git ls-files '*.h' '*.cpp' | xargs clang-format --dry-run --Werror
fi

if want native; then
  echo "== native build and tests"
  build build
  exported=$(nm -D --defined-only build/lib/libwbreader.so.1 | awk '{print $3}')
  if [ "$exported" != "wbrGetSheetReaderInterface" ]; then
    echo "libwbreader.so exports more than wbrGetSheetReaderInterface:"; echo "$exported"; exit 1
  fi
  exported=$(nm -D --defined-only build/lib/libwbreader-workbook.so.1 | awk '{print $3}')
  if echo "$exported" | grep -v '^wbr_'; then
    echo "libwbreader-workbook.so exports more than its wbr_ functions"; exit 1
  fi
  ctest --test-dir build -j "$jobs" --output-on-failure
fi

if want release; then
  # The optimiser inlines and lays out code differently at -O3 (the build
  # users benchmark with); faults such as two classes of one name show there.
  echo "== optimised (Release) build and tests"
  build build-release -DCMAKE_BUILD_TYPE=Release -DWBR_BENCH=OFF
  ctest --test-dir build-release -j "$jobs" --output-on-failure
fi

if want asan; then
  echo "== AddressSanitizer and UndefinedBehaviorSanitizer"
  build build-asan -DWBR_SANITIZE=ON -DWBR_BENCH=OFF
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir build-asan -j "$jobs" --output-on-failure
fi

if want m32; then
  echo "== 32-bit build and tests"
  build build-32 -DWBR_M32=ON -DWBR_BENCH=OFF
  ctest --test-dir build-32 -j "$jobs" --output-on-failure
fi

if want win32; then
  echo "== 32-bit Windows build under wine"
  started=$SECONDS
  build build
  # Only what wbr needs of the 32-bit Linux build, whose outputs the Windows
  # build must equal byte for byte.
  cmake -S "$root" -B build-32 -G Ninja -DWBR_M32=ON -DWBR_BENCH=OFF >/dev/null
  cmake --build build-32 -j "$jobs" --target wbr wbreader cfstore
  "$root/scripts/build-win32.sh"
  "$root/scripts/win32-check.sh" build build-32 build-win32
  echo "== win32 phase took $((SECONDS - started)) s"
fi

if want install; then
  echo "== install, move and use the installed tree; the Debian packages; pip install ."
  "$root/scripts/install-check.sh" "$root/build-install"
  "$root/scripts/pip-install-check.sh" "$root/build-install"
fi

if want python; then
  echo "== Python package, installed into a temporary prefix and moved"
  build build
  scratch="$(mktemp -d)"
  trap 'rm -rf "$scratch"' EXIT
  cmake --install build --prefix "$scratch/installed" >/dev/null
  # Moved, so that the package finds the module and the helper from its own
  # place, not from the prefix it was installed for.
  mv "$scratch/installed" "$scratch/moved"
  site="$scratch/moved/lib/python3/dist-packages"
  installed=$(cd / && env -u WBR_MODULE -u WBR_OLE_LIBRARY PYTHONPATH="$site" /usr/bin/python3 -c \
    'import wbreader; print(wbreader.__file__, *wbreader.library_paths())')
  case "$installed" in
    "$site"/*) ;;
    *) echo "the installed package is not the one imported: $installed"; exit 1 ;;
  esac
  if [ -e "$site/wbreader/_build_paths.py" ] || echo "$installed" | grep -q "$root/build"; then
    echo "the installed package uses the build tree: $installed"; exit 1
  fi
  status=0
  env -u WBR_MODULE -u WBR_OLE_LIBRARY PYTHONPATH="$site" WBR_BUILD_DIR="$root/build" \
    /usr/bin/python3 -m pytest -q -p no:cacheprovider "$root/python/tests" || status=$?
  # 5: pytest collected no tests, which here means the suite was not found.
  [ "$status" -eq 5 ] && echo "pytest found no tests in python/tests"
  [ "$status" -ne 0 ] && exit "$status"
fi

if want fuzz && [ -x "$root/fuzz/run.sh" ]; then
  echo "== bounded fuzzing"
  "$root/fuzz/run.sh" "${WBR_FUZZ_SECONDS:-60}"
fi

if want memcheck && [ -x "$root/scripts/memcheck.sh" ]; then
  echo "== memcheck over the samples"
  "$root/scripts/memcheck.sh" build
fi
echo "== all test phases passed"
