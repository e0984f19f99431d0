#!/usr/bin/env bash
# Cross-builds the emulator build for a Raspberry Pi's architecture with Debian's cross
# compiler and runs every test under qemu-user, as scripts/test.sh does natively. The golden
# pictures are the same files on every architecture. The Python package's own tests need a
# python3 of the target and are left out.
# Usage: scripts/test-cross.sh arm64|armhf   (build tree build-ARCH, or EPD_BUILD_DIR)
set -euo pipefail
cd "$(dirname "$0")/.."
arch=${1:-}
case "$arch" in
  arm64|armhf) ;;
  *) echo "usage: $0 arm64|armhf" >&2; exit 2 ;;
esac
scripts/deps.sh cross "$arch"
build_dir=${EPD_BUILD_DIR:-build-$arch}
cmake -S . -B "$build_dir" -DEPD_BACKEND=sim -DCMAKE_TOOLCHAIN_FILE=cmake/cross/"$arch".cmake \
  ${EPD_CMAKE_ARGS:-}
cmake --build "$build_dir" -j"$(nproc)"
cd "$build_dir"
# Under emulation every program runs several times slower, and the few tests that hold a
# server's deadlines to fractions of a second can miss one on a busy machine: a test that
# fails is run once more, and fails the run only if it fails again.
ctest --output-on-failure -j"$(nproc)" --repeat until-pass:2
