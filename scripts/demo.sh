#!/usr/bin/env bash
# Builds the demo and runs it: on the emulator (pictures in ./epd-frames/) unless the real
# lgpio library is installed, in which case it drives the panel on the header.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh demo
cmake -S . -B build ${EPD_CMAKE_ARGS:-} >/dev/null
cmake --build build --target epd_demo -j"$(nproc)" >/dev/null
status=0
build/epd_demo || status=$?
echo "epd_demo exited with status $status" >&2
exit $status
