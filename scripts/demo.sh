#!/usr/bin/env bash
# Builds the demo and runs it: on the emulator (pictures in ./epd-frames/) unless the real
# lgpio library is installed, in which case it drives the panel on the header.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh demo
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! cmake -S . -B build -DEPD_BACKEND="${EPD_BACKEND:-auto}" ${EPD_CMAKE_ARGS:-} >"$log" 2>&1; then
  cat "$log" >&2
  exit 1
fi
grep "backend:" "$log" >&2 || true
cmake --build build --target epd_demo -j"$(nproc)" >/dev/null
status=0
build/epd_demo || status=$?
echo "epd_demo exited with status $status" >&2
exit $status
