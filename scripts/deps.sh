#!/usr/bin/env bash
# Makes sure the Debian packages a step needs are installed: installs the missing ones when
# run as root, otherwise prints the apt-get line to run and fails.
# Everything it says goes to standard error, so a caller's standard output stays its own.
# Usage: scripts/deps.sh demo|test|ci|cross ARCH
#   cross ARCH (arm64 or armhf): the cross compiler and qemu-user, and the tests' libraries of
#   that Debian architecture beside this machine's (multiarch; the architecture is added).
set -euo pipefail

# The demo, the examples, the converter (which reads PNG and JPEG), the library's fonts from
# files (FreeType, HarfBuzz, FriBiDi), epd_view (its HTTP server is libmicrohttpd) and epd_dash
# (TOML layouts, QR codes, iCalendar, fontconfig, HTTP through libcurl, MQTT); the
# generators and tests need the rest (Pillow with libraqm's layout and the fonts the text is
# held against it in, a browser for epd_view's test, and systemd-analyze and strace for the
# clock's unit); CI adds clang (the clang build, the fuzzers) and clang-format (the code style).
demo_packages=(cmake g++ make pkg-config libpng-dev libjpeg62-turbo-dev libfreetype-dev
               libharfbuzz-dev libfribidi-dev libfontconfig-dev libmicrohttpd-dev libtomlplusplus-dev
               libqrencode-dev libical-dev libcurl4-gnutls-dev libmosquitto-dev)
test_packages=("${demo_packages[@]}" fonts-dejavu-core fonts-noto-core fonts-noto-color-emoji xfonts-base googletest
               libgtest-dev libgmock-dev libbenchmark-dev python3 python3-pil python3-pytest python3-mypy libraqm0
               chromium chromium-driver python3-selenium systemd strace mosquitto
               mosquitto-clients python3-paho-mqtt)
ci_packages=("${test_packages[@]}" clang libclang-rt-14-dev clang-format debootstrap dpkg-dev file)

# A cross build links the target's own builds of every library the tests' build links (the
# -dev packages above, by architecture); the compilers, the fonts, Python and the browser
# stay this machine's.
cross_packages() {
  local arch=$1 triplet package
  case "$arch" in
    arm64) triplet=aarch64-linux-gnu ;;
    armhf) triplet=arm-linux-gnueabihf ;;
    *) echo "$0: no cross build for '$arch' (arm64 or armhf)" >&2; exit 2 ;;
  esac
  wanted=("${test_packages[@]}" "g++-$triplet" qemu-user)
  for package in "${test_packages[@]}"; do
    if [[ "$package" == lib*-dev ]]; then
      wanted+=("$package:$arch")
    fi
  done
}

case "${1:-}" in
  demo) wanted=("${demo_packages[@]}") ;;
  test) wanted=("${test_packages[@]}") ;;
  ci) wanted=("${ci_packages[@]}") ;;
  cross) cross_packages "${2:-}" ;;
  *) echo "usage: $0 demo|test|ci|cross arm64|armhf" >&2; exit 2 ;;
esac

missing=()
for package in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  echo "Installing missing packages: ${missing[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  if [ "${1:-}" = cross ] && ! dpkg --print-foreign-architectures | grep -qx "$2"; then
    dpkg --add-architecture "$2"
  fi
  apt-get update -qq >&2
  removals=()
  if [ "${1:-}" = cross ]; then
    # A target's package that cannot stand beside this machine's own (libical-dev's libdb-dev
    # cannot: apt would remove this machine's) is left out, and what needs it is not built
    # for the target. Nothing is ever removed for a cross build.
    kept=()
    for package in "${missing[@]}"; do
      if apt-get install -s -qq --no-remove --no-install-recommends "$package" >/dev/null 2>&1; then
        kept+=("$package")
      else
        # Its shared libraries still can, and with this machine's headers they are enough
        # for a build that looks for the library by name.
        runtime=$(apt-cache depends "$package" | sed -n 's/^ *Depends: \(lib[^<>]*[0-9][a-z0-9]*:[a-z0-9]*\)$/\1/p' \
          | grep -v -- '-dev:' || true)
        echo "Left out: $package (it cannot be installed beside this machine's packages);" \
          "installing its libraries: ${runtime:-none}" >&2
        for library in $runtime; do
          if apt-get install -s -qq --no-remove --no-install-recommends "$library" >/dev/null 2>&1; then
            kept+=("$library")
          fi
        done
      fi
    done
    [ ${#kept[@]} -gt 0 ] || exit 0
    missing=("${kept[@]}")
    removals=(--no-remove)
  fi
  apt-get install -y -qq --no-install-recommends "${removals[@]}" "${missing[@]}" >&2
else
  echo "Missing Debian packages. Install them with:" >&2
  if [ "${1:-}" = cross ] && ! dpkg --print-foreign-architectures | grep -qx "$2"; then
    echo "  sudo dpkg --add-architecture $2 && sudo apt-get update" >&2
  fi
  echo "  sudo apt-get install ${missing[*]}" >&2
  echo "(on a machine without sudo, run the same apt-get line as root)" >&2
  exit 1
fi
