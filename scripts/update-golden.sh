#!/usr/bin/env bash
# Rewrites the golden picture of the demo's test frame from a fresh run of the demo on the
# emulator. Commit the result only with a message that says why the picture changed.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -DEPD_BACKEND=sim >/dev/null
cmake --build build --target epd_demo -j"$(nproc)" >/dev/null
frames=$(mktemp -d)
trap 'rm -rf "$frames"' EXIT
(cd "$frames" && EPD_SIM_SCALE=1 EPD_SIM_FRAMES="$frames/out" "$OLDPWD/build/epd_demo" >/dev/null)
cp "$frames/out/frame-0002.png" tests/golden/demo-picture.png
echo "tests/golden/demo-picture.png rewritten"
