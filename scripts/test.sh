#!/usr/bin/env bash
# The whole test run: style, the native build with its tests and export check,
# the same tests under AddressSanitizer and UndefinedBehaviorSanitizer, the
# 32-bit build with its tests, the 32-bit Windows build under wine, the
# installed tree moved and used with the Debian package, bounded fuzzing, and
# memcheck over the samples.
# Phases can be named to run only some: style native asan m32 win32 install fuzz
# memcheck.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
"$root/scripts/setup.sh"

jobs=$(nproc)
[ "$jobs" -gt 8 ] && jobs=8
phases=("$@")
[ ${#phases[@]} -eq 0 ] && phases=(style native asan m32 win32 install fuzz memcheck)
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
  echo "== install, move and use the installed tree and the Debian package"
  "$root/scripts/install-check.sh" "$root/build-install"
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
