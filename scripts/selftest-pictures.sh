#!/usr/bin/env bash
# Rewrites the pictures of docs/real-panel.md ("The self-test's pictures") from fresh runs of
# epd_selftest on the emulator: each step's picture under the emulator's own reading, and
# for each variant the pictures that differ from it. Prints the guide's table of them.
set -euo pipefail
cd "$(dirname "$0")/.."
# A folder of its own: build/ may be a Pi's build with the real lgpio, and must stay so.
build=build-selftest-pictures
cmake -S . -B "$build" -DEPD_BACKEND=sim >/dev/null
cmake --build "$build" --target epd_selftest -j"$(nproc)" >/dev/null

steps=(clear full paint fast fast-clear base-map five-windows one-window five-back one-back
       clear-and-sleep)
variants=(source-offset reset-clears partial-diff red-over-black)
out=docs/selftest
shown=selftest  # the pictures' path as docs/real-panel.md links them
runs=$(mktemp -d)
trap 'rm -rf "$runs"' EXIT

for variant in none "${variants[@]}"; do
  (cd "$runs" && EPD_SIM_VARIANT=$variant EPD_SIM_SCALE=2 EPD_SIM_FRAMES="$runs/$variant" \
    "$OLDPWD/$build/examples/selftest/epd_selftest" >/dev/null 2>&1)
done

mkdir -p "$out"
rm -f "$out"/*.png
echo "| Step | The emulator shows | source-offset | reset-clears | partial-diff | red-over-black |"
echo "|---|---|---|---|---|---|"
for i in "${!steps[@]}"; do
  frame=$(printf 'frame-%04d.png' $((i + 1)))
  name=$(printf '%02d-%s' $((i + 1)) "${steps[$i]}")
  cp "$runs/none/$frame" "$out/$name.png"
  row="| $((i + 1)) ${steps[$i]} | ![step $((i + 1))]($shown/$name.png) |"
  for variant in "${variants[@]}"; do
    if cmp -s "$runs/none/$frame" "$runs/$variant/$frame"; then
      row+=" same |"
    else
      cp "$runs/$variant/$frame" "$out/$name-$variant.png"
      row+=" ![$variant]($shown/$name-$variant.png) |"
    fi
  done
  echo "$row"
done
