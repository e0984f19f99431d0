#!/usr/bin/env bash
# Builds the demo, the examples and the converter, and runs the demo: on the emulator
# (pictures in ./epd-frames/) unless the real lgpio library is installed, in which case it
# drives the panel on the header. Needs only the demo's packages: the tests are left out of
# this build (scripts/test.sh builds them in build-test/).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh demo
log=$(mktemp)
trap 'rm -f "$log"' EXIT
# As many compilers at once as the memory holds (a Pi Zero 2 has room for one or two).
plan=$(scripts/build-jobs.sh)
read -r jobs low_memory <<<"$plan"
if ! cmake -S . -B build -DEPD_BACKEND="${EPD_BACKEND:-auto}" -DEPD_BUILD_TESTS=OFF \
     -DEPD_COMPILER_LOW_MEMORY="$low_memory" ${EPD_CMAKE_ARGS:-} >"$log" 2>&1; then
  cat "$log" >&2
  exit 1
fi
grep "backend:" "$log" >&2 || true
echo "building with $jobs job(s)$([ "$low_memory" = OFF ] || echo ", the compiler set for little memory")" >&2
if ! cmake --build build -j"$jobs" >"$log" 2>&1; then
  cat "$log" >&2
  exit 1
fi
status=0
build/epd_demo || status=$?
echo "epd_demo exited with status $status" >&2
exit $status
