#!/usr/bin/env bash
# The build setup: what building wbr and its libraries needs on a fresh
# Debian machine (the main job, scripts/convert-sample.sh). The tests need
# more: scripts/setup.sh.
# As root it installs the missing packages; otherwise it prints the command.
set -euo pipefail

packages=(cmake ninja-build g++ pkg-config libgsf-1-dev libcli11-dev
          # the XLSX writer (libxlsxwriter) and the ODS writer's zip (zlib;
          # ISA-L's deflate on 64-bit Linux, which the 32-bit build lacks)
          libxlsxwriter-dev zlib1g-dev libisal-dev
          # SHA-256 of the ingest report
          nettle-dev
          # the configured build includes the unit tests' framework
          googletest
          # man, for the manual page the main job builds (man build/cli/wbr.1)
          man-db)
"$(dirname "$0")/install-packages.sh" "${packages[@]}"
echo "setup-build: everything the build needs is installed"
