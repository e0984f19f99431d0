#!/usr/bin/env bash
# Installs a build into a temporary prefix, then builds a small C program (with pkg-config)
# and a small C++ program (with find_package) against the installed package, out of the
# tree, and runs both on the panel emulator; each must exit 0 and leave a frame.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh test
command -v pkg-config >/dev/null || { echo "pkg-config is missing: apt-get install pkg-config" >&2; exit 1; }

build_dir=${EPD_BUILD_DIR:-build-package}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"

echo "== package: build and install into a temporary prefix"
cmake -S . -B "$build_dir" -DEPD_BACKEND=sim -DEPD_WERROR=ON ${EPD_CMAKE_ARGS:-} >/dev/null
cmake --build "$build_dir" -j"$(nproc)" >/dev/null
cmake --install "$build_dir" --prefix "$prefix" >/dev/null
for f in lib/libepd2in13.a include/epd2in13/epd_gui.h lib/cmake/epd2in13/epd2in13Config.cmake \
         lib/pkgconfig/epd2in13.pc bin/epd_demo; do
  [ -e "$prefix/$f" ] || { echo "not installed: $f" >&2; exit 1; }
done

# Runs a program on the emulator with its frames in a directory of their own; it must exit
# 0 and write a frame.
run_on_emulator() {
  local name=$1 program=$2 frames="$work/frames-$1"
  mkdir -p "$frames"
  EPD_SIM_FRAMES="$frames" "$program" >"$work/$name.out"
  [ -s "$frames/latest.png" ] || { echo "$name: no frame written" >&2; exit 1; }
  echo "$name: exit 0, $(ls "$frames" | grep -c '^frame-') frame(s)"
}

echo "== package: C program with pkg-config"
export PKG_CONFIG_PATH="$prefix/lib/pkgconfig${PKG_CONFIG_PATH:+:$PKG_CONFIG_PATH}"
# shellcheck disable=SC2046
cc -std=c99 -Wall -Wextra -Werror tests/package/c/hello_panel.c -o "$work/hello_panel_c" \
  $(pkg-config --cflags --libs epd2in13)
run_on_emulator c "$work/hello_panel_c"

echo "== package: C++ program with find_package"
cmake -S tests/package/cxx -B "$work/cxx-build" -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_CXX_FLAGS="-Wall -Wextra -Werror" >/dev/null
cmake --build "$work/cxx-build" >/dev/null
run_on_emulator cxx "$work/cxx-build/hello_panel"

echo "== package: installed demo"
run_on_emulator demo "$prefix/bin/epd_demo"
echo "package: 3 passed, 0 failed"
