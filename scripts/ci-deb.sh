#!/usr/bin/env bash
# Checks what a newcomer gets on a fresh Debian 12: the emulator build's Debian package,
# installed with apt (its dependencies from Debian's mirror) on a fresh root, runs the demo,
# a Python program with the root's python3, and a C program built there against it with
# pkg-config; and the same tree installed with `cmake --install` into /usr/local of another
# fresh root runs the Python program with no PYTHONPATH. Each program's picture must be its
# golden one.
#
# The fresh root is made with debootstrap (minbase, from the Debian mirror this machine's apt
# sources name) once, kept under the build tree as a pristine copy, and copied for each
# check; the packages apt fetches are kept beside it for the next run. Needs root.
#   EPD_DEB_BUILD_DIR   the tree the package is built in (default build-deb, prefix /usr)
#   EPD_BUILD_DIR       the tree installed into /usr/local (default build-package)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh ci

source_dir=$(pwd)
deb_build=${EPD_DEB_BUILD_DIR:-build-deb}
install_build=${EPD_BUILD_DIR:-build-package}
cache="$source_dir/$deb_build/fresh-root"
base="$cache/bookworm-minbase"
passed=0
roots=()

fail() { echo "deb: $*" >&2; exit 1; }
pass() { echo "deb: ok: $*"; passed=$((passed + 1)); }

# Unmounts what a root has mounted and removes it; one still mounted (it would take this
# machine's /dev with it) is left in place and said.
cleanup() {
  local root mount
  for root in "${roots[@]}"; do
    for mount in var/cache/apt/archives dev proc; do
      if grep -qF " $root/$mount " /proc/mounts; then
        umount "$root/$mount" 2>/dev/null || umount -l "$root/$mount" 2>/dev/null || true
      fi
    done
    if grep -qF " $root/" /proc/mounts; then
      echo "deb: $root is still mounted; left in place" >&2
    else
      rm -rf --one-file-system "$root"
    fi
  done
}
trap cleanup EXIT

echo "== deb: the package of the emulator build"
cmake -S . -B "$deb_build" -DEPD_BACKEND=sim -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_BUILD_TYPE=Release \
  -DEPD_BUILD_TESTS=OFF -DEPD_WERROR=ON >/dev/null
cmake --build "$deb_build" -j"$(nproc)" >/dev/null
rm -f "$deb_build"/epd2in13_*.deb
(cd "$deb_build" && cpack -G DEB >/dev/null)
debs=("$deb_build"/epd2in13_*.deb)
[ -f "${debs[0]}" ] || fail "cpack made no epd2in13_*.deb"
depends=$(dpkg-deb -f "${debs[0]}" Depends)
for needed in python3 python3-pil libpng16-16; do
  grep -qw -- "$needed" <<<"$depends" || fail "Depends lacks $needed: $depends"
done
pass "$(basename "${debs[0]}"), Depends: $depends"

echo "== deb: a fresh Debian 12 root"
if [ ! -f "$base/.complete" ]; then
  mirror=$(grep -hoE '^URIs: *[^ ]+' /etc/apt/sources.list.d/*.sources 2>/dev/null | awk '{print $2}' \
    | grep -m1 -E '/debian/?$' || true)
  [ -n "$mirror" ] || mirror=$(grep -hoE '^deb +[^ ]+/debian/? ' /etc/apt/sources.list 2>/dev/null \
    | awk '{print $2}' | head -n 1)
  [ -n "$mirror" ] || fail "no Debian mirror in this machine's apt sources"
  rm -rf "$base"
  mkdir -p "$cache"
  echo "deb: debootstrap from $mirror (once; kept in $base)"
  debootstrap --variant=minbase bookworm "$base" "$mirror" >"$cache/debootstrap.log" 2>&1 \
    || { tail -n 20 "$cache/debootstrap.log" >&2; fail "debootstrap failed"; }
  rm -f "$base"/etc/apt/sources.list.d/*
  printf 'deb %s bookworm main\ndeb %s bookworm-updates main\n' "$mirror" "$mirror" \
    >"$base/etc/apt/sources.list"
  touch "$base/.complete"
fi
mkdir -p "$cache/archives/partial"

# A copy of the pristine root in $root, with this machine's name service, /proc, /dev and
# the kept packages. (Not in a subshell: cleanup must hear of every root.)
fresh_root() {
  root=$(mktemp -d "$cache/root.XXXXXX")
  roots+=("$root")
  cp -a "$base/." "$root/"
  cp /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true
  mount -t proc proc "$root/proc"
  mount --bind /dev "$root/dev"
  mount --bind "$cache/archives" "$root/var/cache/apt/archives"
  mkdir -p "$root/check"
  cp examples/hello_python/hello_canvas.py examples/hello_c/hello.c "$root/check/"
}

in_root() {
  local root=$1
  shift
  chroot "$root" /usr/bin/env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive EPD_SIM_CLOCK=virtual EPD_SIM_SCALE=1 \
    bash -c "$*" </dev/null
}

# The last picture of a program run in the root, against tests/golden/$2.png.
same_picture() {
  local frames=$1 golden=$2
  /usr/bin/python3 - "$frames/latest.png" "tests/golden/$golden.png" <<'EOF' || return 1
import sys
from PIL import Image
a, b = (Image.open(path).convert("RGB") for path in sys.argv[1:])
sys.exit(a.size != b.size or a.tobytes() != b.tobytes())
EOF
}

start=$(date +%s)
fresh_root
cp "${debs[@]}" "$root/check/"
in_root "$root" "apt-get update -qq && apt-get install -y -qq --no-install-recommends ./check/epd2in13_*.deb" \
  >"$cache/apt.log" 2>&1 || { tail -n 20 "$cache/apt.log" >&2; fail "apt install of the package failed"; }
pass "apt install ./epd2in13_*.deb on a fresh root ($(( $(date +%s) - start ))s)"

in_root "$root" "cd /check && mkdir demo && EPD_SIM_FRAMES=demo epd_demo" >"$cache/demo.out" 2>&1 \
  || { cat "$cache/demo.out" >&2; fail "the installed demo failed"; }
grep -q '^end' "$cache/demo.out" && [ -s "$root/check/demo/latest.png" ] || fail "the demo showed nothing"
pass "the installed demo runs"

in_root "$root" "cd /check && mkdir py && EPD_SIM_FRAMES=py python3 hello_canvas.py" \
  >"$cache/python.out" 2>&1 || { cat "$cache/python.out" >&2; fail "the Python program failed"; }
same_picture "$root/check/py" hello_cxx || fail "the Python program does not show tests/golden/hello_cxx.png"
library=$(in_root "$root" "python3 -c 'import epd2in13; print(epd2in13.LIBRARY)'")
[[ "$library" == /usr/lib/*/libepd2in13.so.1 ]] \
  || fail "the package loaded $library"
pass "python3 runs a program of the package ($library)"

in_root "$root" "apt-get install -y -qq --no-install-recommends g++ pkg-config libpng-dev libjpeg62-turbo-dev libfreetype-dev libharfbuzz-dev libfribidi-dev libfontconfig-dev" \
  >>"$cache/apt.log" 2>&1 || { tail -n 20 "$cache/apt.log" >&2; fail "apt install of g++ failed"; }
in_root "$root" 'cd /check && cc -std=c99 -Wall -Werror hello.c -o hello $(pkg-config --cflags --libs epd2in13) && mkdir c && EPD_SIM_FRAMES=c ./hello' \
  >"$cache/c.out" 2>&1 || { cat "$cache/c.out" >&2; fail "the C program did not build or run"; }
same_picture "$root/check/c" hello_c || fail "the C program does not show tests/golden/hello_c.png"
pass "a C program builds against the package with pkg-config and runs"

echo "== deb: cmake --install into /usr/local of a fresh root"
cmake -S . -B "$install_build" -DEPD_BACKEND=sim -DEPD_WERROR=ON >/dev/null
cmake --build "$install_build" -j"$(nproc)" >/dev/null
fresh_root
DESTDIR="$root" cmake --install "$install_build" --prefix /usr/local >/dev/null
in_root "$root" "apt-get update -qq && apt-get install -y -qq --no-install-recommends python3 python3-pil libpng16-16 libjpeg62-turbo libfreetype6 libharfbuzz0b libfribidi0 libfontconfig1" \
  >>"$cache/apt.log" 2>&1 || { tail -n 20 "$cache/apt.log" >&2; fail "apt install of python3 failed"; }
in_root "$root" "cd /check && mkdir py && EPD_SIM_FRAMES=py python3 hello_canvas.py" \
  >"$cache/python-local.out" 2>&1 || { cat "$cache/python-local.out" >&2; fail "python3 could not run the package from /usr/local"; }
same_picture "$root/check/py" hello_cxx || fail "from /usr/local: not tests/golden/hello_cxx.png"
pass "after cmake --install, python3 runs the package from /usr/local with no PYTHONPATH"

echo "deb: $passed passed, 0 failed"
