#!/usr/bin/env bash
# The test setup: what the tests need beyond the build setup
# (scripts/setup-build.sh, which scripts/test.sh runs first): compilers and
# tools for the sanitizer, 32-bit, memcheck and browser tests, the Python
# package's dependencies and build tools, and the packaging tools that the
# install phase uses (lintian, the format registries' readers).
# As root it installs the missing packages; otherwise it prints the command.
set -euo pipefail

packages=(g++-multilib clang libclang-rt-14-dev clang-format valgrind chromium man-db dpkg-dev file
          python3 python3-dev python3-pybind11 python3-pandas python3-pytest python3-distributed
          python3-venv python3-pip python3-jsonschema
          lintian shared-mime-info xdg-utils libfile-mimeinfo-perl libglib2.0-bin
          python3-jsonschema  # checks the ingest report against its schema
          pandoc csvkit  # the readers that the CSV and Markdown tests hand wbr's output to
          # the independent readers of the XLSX and ODS outputs
          python3-openpyxl python3-odf gnumeric)
# Node.js and npm for the browser test: Debian's, unless the machine already has a node with npm.
command -v npm >/dev/null 2>&1 || packages+=(nodejs npm)
# No libisal-dev:i386 (Debian builds ISA-L for 64-bit only): the 32-bit build deflates with zlib.
i386_packages=(libgsf-1-dev:i386 libxlsxwriter-dev:i386 zlib1g-dev:i386 nettle-dev:i386)

"$(dirname "$0")/install-packages.sh" "${packages[@]}" "${i386_packages[@]}"

# playwright-core drives Debian's chromium in the browser test.
here="$(cd "$(dirname "$0")/.." && pwd)"
if [ -f "$here/tests/browser/package.json" ] && [ ! -d "$here/tests/browser/node_modules" ]; then
  (cd "$here/tests/browser" && if [ -f package-lock.json ]; then npm ci --silent; else npm install --silent; fi)
fi
echo "setup: everything the tests need is installed"
