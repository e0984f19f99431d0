#!/usr/bin/env bash
# Makes sure the Debian packages a step needs are installed: installs the missing ones when
# run as root, otherwise prints the apt-get line to run and fails.
# Usage: scripts/deps.sh demo|test|ci
set -euo pipefail

demo_packages=(cmake g++ make libpng-dev libfreetype-dev fonts-dejavu-core)
# The tools (the picture converter) also read JPEG.
test_packages=("${demo_packages[@]}" libjpeg62-turbo-dev xfonts-base googletest libgtest-dev libgmock-dev
               libbenchmark-dev python3 python3-pil)
ci_packages=("${test_packages[@]}" clang libclang-rt-14-dev pkg-config)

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
  echo "Installing missing packages: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
else
  echo "Missing Debian packages. Install them with:"
  echo "  sudo apt-get install ${missing[*]}"
  exit 1
fi
