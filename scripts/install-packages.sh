#!/usr/bin/env bash
# Installs the Debian packages named (name or name:arch) that are missing.
# As root it installs them (adding the i386 architecture first when one is
# named :i386); otherwise it prints the command to run and fails.
set -euo pipefail

missing=()
for p in "$@"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

i386=""
case " ${missing[*]}" in *:i386*) i386="dpkg --add-architecture i386 && " ;; esac
if [ "$(id -u)" -ne 0 ]; then
  echo "Missing packages. Run as root:"
  echo "  ${i386}apt-get update && apt-get install -y ${missing[*]}"
  exit 1
fi
[ -n "$i386" ] && dpkg --add-architecture i386
apt-get update -qq
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
