#!/usr/bin/env bash
# Builds everything and runs every test (on the emulator).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh test
build_dir=${EPD_BUILD_DIR:-build}
cmake -S . -B "$build_dir" -DEPD_BACKEND=sim ${EPD_CMAKE_ARGS:-}
cmake --build "$build_dir" -j"$(nproc)"
cd "$build_dir"
ctest --output-on-failure -j"$(nproc)"
