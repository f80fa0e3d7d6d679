#!/bin/sh
# Runs the browser check of wbr's HTML page; exit 77 (skipped) when node,
# playwright-core (npm ci in this folder) or chromium is missing.
# Arguments: WBR FIXTURE_TOOL OUTPUT_DIR
here=$(cd "$(dirname "$0")" && pwd)
if ! command -v node >/dev/null 2>&1; then
  echo "skipped: node is not installed"
  exit 77
fi
if [ ! -d "$here/node_modules/playwright-core" ]; then
  echo "skipped: playwright-core is not installed (npm ci in tests/browser)"
  exit 77
fi
if ! command -v chromium >/dev/null 2>&1 && ! command -v chromium-browser >/dev/null 2>&1; then
  echo "skipped: chromium is not on PATH"
  exit 77
fi
exec node "$here/html_page_check.mjs" "$@"
