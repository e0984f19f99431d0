#!/usr/bin/env bash
# Rewrites the golden pictures from fresh runs on the emulator: the demo's test frame, the
# picture each first program shows, and the pictures of the README and docs/ that example
# programs draw. Commit the result only with a message that says why a picture changed.
set -euo pipefail
cd "$(dirname "$0")/.."
# A folder of its own: build/ may be a Pi's build with the real lgpio, and must stay so.
build=build-golden
cmake -S . -B "$build" -DEPD_BACKEND=sim >/dev/null
cmake --build "$build" --target epd_demo -j"$(nproc)" >/dev/null
frames=$(mktemp -d)
trap 'rm -rf "$frames"' EXIT
(cd "$frames" && EPD_SIM_SCALE=1 EPD_SIM_FRAMES="$frames/out" "$OLDPWD/$build/epd_demo" >/dev/null)
cp "$frames/out/frame-0002.png" tests/golden/demo-picture.png
echo "tests/golden/demo-picture.png rewritten"

# The pictures the example programs show (checked against the installed package by
# scripts/ci-package.sh and in the test suite).
cmake --build "$build" --target hello_c hello_cxx -j"$(nproc)" >/dev/null
for example in hello_c hello_cxx; do
  rm -rf "$frames/out"
  (cd "$frames" && EPD_SIM_SCALE=1 EPD_SIM_FRAMES="$frames/out" \
     "$OLDPWD/$build/examples/$example/$example" >/dev/null)
  cp "$frames/out/latest.png" "tests/golden/$example.png"
  echo "tests/golden/$example.png rewritten"
done

# The pictures the README and the guides show, at two screen pixels a panel pixel (the tests
# hold each against what its program shows).
cmake --build "$build" --target dashboard text_card -j"$(nproc)" >/dev/null
for shown in dashboard:docs/dashboard.png text_card:docs/text/text_card.png; do
  example=${shown%%:*} picture=${shown#*:}
  rm -rf "$frames/out"
  (cd "$frames" && EPD_SIM_SCALE=2 EPD_SIM_FRAMES="$frames/out" \
     "$OLDPWD/$build/examples/$example/$example" >/dev/null)
  cp "$frames/out/latest.png" "$picture"
  echo "$picture rewritten"
done

# The dashboard guide's kitchen, as epd_dash --once draws it (one file pixel a panel pixel).
cmake --build "$build" --target epd_dash -j"$(nproc)" >/dev/null
(cd examples/dash && TZ=UTC EPD_SIM_CLOCK=virtual "$OLDPWD/$build/dash/epd_dash" --once \
   --out "$OLDPWD/docs/dashboard/kitchen.png" kitchen.toml)
echo "docs/dashboard/kitchen.png rewritten"
