#!/usr/bin/env bash
# Makes sure the Debian packages a step needs are installed: installs the missing ones when
# run as root, otherwise prints the apt-get line to run and fails.
# Everything it says goes to standard error, so a caller's standard output stays its own.
# Usage: scripts/deps.sh demo|test|ci
set -euo pipefail

# The demo, the examples, the converter (which reads PNG and JPEG), the library's fonts from
# files (FreeType, HarfBuzz, FriBiDi), epd_view (its HTTP server is libmicrohttpd) and epd_dash
# (TOML layouts, QR codes, iCalendar, fontconfig, HTTP through libcurl, JSON); the
# generators and tests need the rest (Pillow with libraqm's layout and the fonts the text is
# held against it in, a browser for epd_view's test, and systemd-analyze and strace for the
# clock's unit).
demo_packages=(cmake g++ make pkg-config libpng-dev libjpeg62-turbo-dev libfreetype-dev
               libharfbuzz-dev libfribidi-dev libfontconfig-dev libmicrohttpd-dev libtomlplusplus-dev
               libqrencode-dev libical-dev libcurl4-gnutls-dev nlohmann-json3-dev libmosquitto-dev)
test_packages=("${demo_packages[@]}" fonts-dejavu-core fonts-noto-core fonts-noto-color-emoji xfonts-base googletest
               libgtest-dev libgmock-dev libbenchmark-dev python3 python3-pil python3-pytest python3-mypy libraqm0
               chromium chromium-driver python3-selenium systemd strace mosquitto
               mosquitto-clients python3-paho-mqtt)
ci_packages=("${test_packages[@]}" clang libclang-rt-14-dev debootstrap dpkg-dev file)

case "${1:-}" in
  demo) wanted=("${demo_packages[@]}") ;;
  test) wanted=("${test_packages[@]}") ;;
  ci) wanted=("${ci_packages[@]}") ;;
  *) echo "usage: $0 demo|test|ci" >&2; exit 2 ;;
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
  apt-get update -qq >&2
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
else
  echo "Missing Debian packages. Install them with:" >&2
  echo "  sudo apt-get install ${missing[*]}" >&2
  echo "(on a machine without sudo, run the same apt-get line as root)" >&2
  exit 1
fi
