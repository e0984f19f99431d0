#!/usr/bin/env bash
# The Debian package of the emulator build for a Pi's architecture, cross-built: its
# architecture, the libraries in that architecture's multiarch folder, every program and
# library built for it, the Python package pointing at its library there, the dependencies
# the amd64 one has; and its demo, unpacked, runs under qemu-user and shows its picture.
# Usage: scripts/ci-deb-cross.sh arm64|armhf   (build tree build-deb-ARCH, or EPD_BUILD_DIR)
set -euo pipefail
cd "$(dirname "$0")/.."
arch=${1:-}
case "$arch" in
  arm64) triplet=aarch64-linux-gnu machine="ARM aarch64" qemu=qemu-aarch64 ;;
  armhf) triplet=arm-linux-gnueabihf machine="ARM, EABI5" qemu=qemu-arm ;;
  *) echo "usage: $0 arm64|armhf" >&2; exit 2 ;;
esac
scripts/deps.sh cross "$arch"
build_dir=${EPD_BUILD_DIR:-build-deb-$arch}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
passed=0
fail() { echo "deb $arch: $*" >&2; exit 1; }
pass() { echo "deb $arch: ok: $*"; passed=$((passed + 1)); }

cmake -S . -B "$build_dir" -DCMAKE_TOOLCHAIN_FILE=cmake/cross/"$arch".cmake -DEPD_BACKEND=sim \
  -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_BUILD_TYPE=Release -DEPD_BUILD_TESTS=OFF -DEPD_WERROR=ON >/dev/null
cmake --build "$build_dir" -j"$(nproc)" >/dev/null
rm -f "$build_dir"/epd2in13_*.deb
(cd "$build_dir" && cpack -G DEB >/dev/null)
debs=("$build_dir"/epd2in13_*_"$arch".deb)
[ -f "${debs[0]}" ] || fail "cpack made no epd2in13_*_$arch.deb"
deb=${debs[0]}
[ "$(dpkg-deb -f "$deb" Architecture)" = "$arch" ] || fail "Architecture: $(dpkg-deb -f "$deb" Architecture)"
depends=$(dpkg-deb -f "$deb" Depends)
for needed in python3 python3-pil libpng16-16 libjpeg62-turbo libc6; do
  grep -qw -- "$needed" <<<"$depends" || fail "Depends lacks $needed: $depends"
done
pass "$(basename "$deb"), Depends: $depends"

dpkg-deb -x "$deb" "$work/root"
lib="$work/root/usr/lib/$triplet"
for f in "$lib/libepd2in13.so.1" "$lib/libepd2in13.a" "$lib/pkgconfig/epd2in13.pc" \
         "$lib/cmake/epd2in13/epd2in13Config.cmake" "$work/root/usr/bin/epd_demo" \
         "$work/root/usr/bin/png2epd" "$work/root/usr/lib/python3/dist-packages/epd2in13/__init__.py"; do
  [ -e "$f" ] || fail "not in the package: ${f#"$work/root"}"
done
stray=$(find "$work/root/usr/lib" -maxdepth 1 -mindepth 1 -not -name "$triplet" -not -name python3 -not -name systemd)
[ -z "$stray" ] || fail "outside the multiarch folder: ${stray//"$work/root"/}"
pass "the libraries, CMake and pkg-config files are in /usr/lib/$triplet"

elves=0
while IFS= read -r -d '' f; do
  description=$(file -b "$f")
  case "$description" in
    ELF*) grep -qF "$machine" <<<"$description" || fail "${f#"$work/root"} is $description"
          elves=$((elves + 1)) ;;
  esac
done < <(find "$work/root" -type f -print0)
[ "$elves" -gt 0 ] || fail "no program in the package"
pass "its $elves programs and libraries are all $machine"

# (It names the library from its own folder.)
package="$work/root/usr/lib/python3/dist-packages/epd2in13"
library=$(sed -n 's/^LIBRARY = "\(.*\)"$/\1/p' "$package/_location.py")
[ "$(realpath -ms "$package/$library")" = "$work/root/usr/lib/$triplet/libepd2in13.so.1" ] \
  || fail "the Python package loads $library"
pass "the Python package loads /usr/lib/$triplet/libepd2in13.so.1"

mkdir -p "$work/frames"
EPD_SIM_CLOCK=virtual EPD_SIM_SCALE=1 EPD_SIM_FRAMES="$work/frames" "$qemu" "$work/root/usr/bin/epd_demo" \
  >"$work/demo.out" 2>&1 || { cat "$work/demo.out" >&2; fail "the packaged demo failed under $qemu"; }
grep -q '^end' "$work/demo.out" && [ -s "$work/frames/latest.png" ] || fail "the packaged demo showed nothing"
pass "the packaged demo runs under $qemu"

echo "deb $arch: $passed passed, 0 failed"
