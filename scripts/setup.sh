#!/usr/bin/env bash
# Installs what building and testing need on a fresh Debian machine.
# As root it installs the missing packages; otherwise it prints the command.
set -euo pipefail

packages=(cmake ninja-build g++ g++-multilib pkg-config libgsf-1-dev googletest libcli11-dev
          clang libclang-rt-14-dev clang-format valgrind chromium man-db dpkg-dev file
          python3 python3-dev python3-pybind11 python3-pandas python3-pytest python3-distributed
          python3-jsonschema)
# Node.js and npm for the browser test: Debian's, unless the machine already has a node with npm.
command -v npm >/dev/null 2>&1 || packages+=(nodejs npm)
i386_packages=(libgsf-1-dev:i386)

"$(dirname "$0")/install-packages.sh" "${packages[@]}" "${i386_packages[@]}"

# playwright-core drives Debian's chromium in the browser test.
here="$(cd "$(dirname "$0")/.." && pwd)"
if [ -f "$here/tests/browser/package.json" ] && [ ! -d "$here/tests/browser/node_modules" ]; then
  (cd "$here/tests/browser" && if [ -f package-lock.json ]; then npm ci --silent; else npm install --silent; fi)
fi
echo "setup: everything needed is installed"
