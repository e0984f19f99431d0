#!/usr/bin/env bash
# Builds everything and runs every test (on the emulator, in a build tree of its own so that
# the demo's tree keeps the backend it found).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh test
build_dir=${EPD_BUILD_DIR:-build-test}
cmake -S . -B "$build_dir" -DEPD_BACKEND=sim ${EPD_CMAKE_ARGS:-}
cmake --build "$build_dir" -j"$(nproc)"
cd "$build_dir"
ctest --output-on-failure -j"$(nproc)"
