#!/usr/bin/env bash
# Checks the installed package as a user meets it. The build is installed into a temporary
# prefix, which is then moved elsewhere (so nothing may depend on where it was installed);
# no installed file may name the source tree, the build tree or the first prefix. Against
# the moved prefix it builds the examples (C with pkg-config, C in a C-only CMake project,
# C++ with CMake), runs each on the panel emulator and compares the picture it shows with
# its golden picture, checks that only <epd2in13/NAME.h> reaches the headers, and runs the
# installed demo. Then the same for the real backend, with a stand-in liblgpio (the
# emulator built as a shared library): the package must find it again by name.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh test

source_dir=$(pwd)
build_dir=${EPD_BUILD_DIR:-build-package}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
passed=0

fail() { echo "package: $*" >&2; exit 1; }
pass() { echo "package: ok: $*"; passed=$((passed + 1)); }

# Installs build tree $1 into a prefix and moves it to $2; checks that no installed file
# names the source tree, the build tree or the first prefix, and that no installed text
# file (package files, headers) names any of the further paths. (Debug information may
# name where a dependency's header was, as it names the system's own headers.)
install_and_move() {
  local build=$1 moved=$2 first="$work/first-prefix"
  shift 2
  rm -rf "$first"
  cmake --install "$build" --prefix "$first" >/dev/null
  mv "$first" "$moved"
  local path
  for path in "$source_dir" "$(cd "$build" && pwd)" "$first"; do
    if grep -rlF "$path" "$moved"; then
      fail "the files above carry the path $path"
    fi
  done
  for path in "$@"; do
    if grep -rlIF "$path" "$moved"; then
      fail "the files above carry the path $path"
    fi
  done
}

# Runs program $2 on the emulator (frames at scale 1 in a folder of its own) and compares
# the last picture with tests/golden/$3.png.
run_and_compare() {
  local name=$1 program=$2 golden=$3 frames
  frames="$work/frames-${name//[^a-zA-Z0-9_]/-}"
  mkdir -p "$frames"
  EPD_SIM_SCALE=1 EPD_SIM_FRAMES="$frames" "$program" >"$work/$name.out" \
    || fail "$name exited with status $?"
  [ -s "$frames/latest.png" ] || fail "$name: no picture shown"
  "$work/picture-check/same_picture" "$frames/latest.png" "tests/golden/$golden.png" \
    || fail "$name does not show tests/golden/$golden.png"
  pass "$name shows tests/golden/$golden.png"
}

echo "== package: build with the emulator backend, install, move the prefix"
cmake -S . -B "$build_dir" -DEPD_BACKEND=sim -DEPD_WERROR=ON ${EPD_CMAKE_ARGS:-} >/dev/null
cmake --build "$build_dir" -j6 >/dev/null
prefix="$work/prefix"
install_and_move "$build_dir" "$prefix"
pass "nothing installed names the build machine's paths"
# What was installed is listed, so that it can be removed again.
grep -q '/bin/png2epd$' "$build_dir/install_manifest.txt" || fail "install_manifest.txt lacks bin/png2epd"
[ "$(readlink "$prefix/bin/png2epd")" = img2epd ] || fail "bin/png2epd is not a link to img2epd"
for f in lib/libepd2in13.a lib/libepd2in13_classic.a include/epd2in13/epd_gui.h \
         lib/cmake/epd2in13/epd2in13Config.cmake lib/pkgconfig/epd2in13.pc \
         lib/pkgconfig/epd2in13_classic.pc bin/epd_demo bin/epd_clock bin/epd_selftest \
         bin/show_picture bin/img2epd bin/png2epd lib/libepd2in13.so.1 \
         lib/libepd2in13_classic.so.1; do
  [ -e "$prefix/$f" ] || fail "not installed: $f"
done

cmake -S tests/package/picture_check -B "$work/picture-check" -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_CXX_FLAGS="-Wall -Wextra -Werror" >/dev/null
cmake --build "$work/picture-check" >/dev/null
pass "a C++ program of the emulator's interface builds with find_package"

echo "== package: the examples against the moved prefix"
export PKG_CONFIG_PATH="$prefix/lib/pkgconfig${PKG_CONFIG_PATH:+:$PKG_CONFIG_PATH}"
# shellcheck disable=SC2046
cc -std=c99 -Wall -Wextra -Werror examples/hello_c/hello.c -o "$work/hello_c-pkgconfig" \
  $(pkg-config --cflags --libs epd2in13)
run_and_compare "hello_c (pkg-config)" "$work/hello_c-pkgconfig" hello_c

cmake -S examples/hello_c -B "$work/hello_c-cmake" -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_C_FLAGS="-Wall -Wextra -Werror" >/dev/null
cmake --build "$work/hello_c-cmake" >/dev/null
run_and_compare "hello_c (C-only CMake project)" "$work/hello_c-cmake/hello_c" hello_c

cmake -S examples/hello_cxx -B "$work/hello_cxx-cmake" -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_CXX_FLAGS="-Wall -Wextra -Werror" >/dev/null
cmake --build "$work/hello_cxx-cmake" >/dev/null
run_and_compare "hello_cxx (CMake)" "$work/hello_cxx-cmake/hello_cxx" hello_cxx

# The pictures' calls from the installed library: a photo and its caption on one canvas.
cmake -S examples/photo_card -B "$work/photo_card-cmake" -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_CXX_FLAGS="-Wall -Wextra -Werror" >/dev/null
cmake --build "$work/photo_card-cmake" >/dev/null
mkdir -p "$work/frames-photo_card"
EPD_SIM_FRAMES="$work/frames-photo_card" "$work/photo_card-cmake/photo_card" tests/fixtures/photos/chelsea.jpg \
  >/dev/null || fail "photo_card exited with status $?"
[ -s "$work/frames-photo_card/latest.png" ] || fail "photo_card: no picture shown"
pass "photo_card (CMake) converts a photo with the installed library and shows it"

# The classic calls from their own library: static through pkg-config and CMake, and shared.
run_white() {
  local name=$1 program=$2 frames="$work/frames-${1//[^a-zA-Z0-9_]/-}"
  mkdir -p "$frames"
  EPD_SIM_FRAMES="$frames" "$program" >"$work/$name.out" || fail "$name exited with status $?"
  [ -s "$frames/latest.png" ] || fail "$name: no picture shown"
  pass "$name clears the panel"
}
# shellcheck disable=SC2046
cc -std=c99 -Wall -Wextra -Werror tests/package/classic_calls/white.c -o "$work/white-static" \
  $(pkg-config --cflags --libs epd2in13_classic)
run_white "the classic calls (pkg-config, static)" "$work/white-static"
cc -std=c99 -Wall -Wextra -Werror tests/package/classic_calls/white.c -o "$work/white-shared" \
  -I"$prefix/include" "$prefix/lib/libepd2in13_classic.so.1" -Wl,-rpath,"$prefix/lib"
run_white "the classic calls (shared library)" "$work/white-shared"
cmake -S tests/package/classic_calls -B "$work/classic-cmake" -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_C_FLAGS="-Wall -Wextra -Werror" >/dev/null
cmake --build "$work/classic-cmake" >/dev/null
run_white "the classic calls (C-only CMake project)" "$work/classic-cmake/white"

# shellcheck disable=SC2046
if cc -c tests/package/include_path/generic_name.c -o "$work/generic_name.o" \
     $(pkg-config --cflags epd2in13) 2>/dev/null; then
  fail "<fonts.h> is on the user's include path"
fi
pass "only <epd2in13/NAME.h> reaches the headers"

frames="$work/frames-demo"
mkdir -p "$frames"
EPD_SIM_FRAMES="$frames" "$prefix/bin/epd_demo" >/dev/null || fail "the installed demo failed"
[ -s "$frames/latest.png" ] || fail "the installed demo showed nothing"
pass "the installed demo runs"

# Python: the package from the moved prefix, loading the library beside it; programs that
# link -lepd2in13 keep the static library.
for name in epd2in13 epd2in13_classic; do
  [ ! -e "$prefix/lib/lib$name.so" ] || fail "lib/lib$name.so is installed: -l$name would take it"
done
if readelf -d "$work/hello_c-pkgconfig" | grep -q "libepd2in13"; then
  fail "hello_c links the shared library"
fi
run_python() {
  local name=$1 moved=$2 golden=$3 frames python_dir library
  frames="$work/frames-${name//[^a-zA-Z0-9_]/-}"
  mkdir -p "$frames"
  python_dir=$(cd "$moved" && ls -d lib/python3*/dist-packages)
  library=$(PYTHONPATH="$moved/$python_dir" /usr/bin/python3 -c 'import epd2in13; print(epd2in13.LIBRARY)')
  [ "$library" = "$moved/lib/libepd2in13.so.1" ] || fail "$name: the package loaded $library"
  EPD_SIM_SCALE=1 EPD_SIM_FRAMES="$frames" PYTHONPATH="$moved/$python_dir" \
    /usr/bin/python3 examples/hello_python/hello_canvas.py >"$work/$name.out" || fail "$name exited with status $?"
  "$work/picture-check/same_picture" "$frames/latest.png" "tests/golden/$golden.png" \
    || fail "$name does not show tests/golden/$golden.png"
  pass "$name shows tests/golden/$golden.png"
}
run_python "Python (moved prefix)" "$prefix" hello_cxx

echo "== package: the real backend, with a stand-in liblgpio"
lgpio="$work/lgpio"
mkdir -p "$lgpio/include" "$lgpio/lib"
cp sim/lgpio.h "$lgpio/include/"
# Named as the real one is (liblgpio.so.1), in a folder no loader searches by itself.
c++ -std=c++17 -O1 -shared -fPIC -Iimage -Icore sim/*.cpp -Wl,-soname,liblgpio.so.1 -o "$lgpio/lib/liblgpio.so.1" \
  $(pkg-config --cflags --libs libpng)
ln -s liblgpio.so.1 "$lgpio/lib/liblgpio.so"
# A build tree of its own each time: the stand-in lives only as long as this run.
lgpio_build="$work/build-lgpio"
cmake -S . -B "$lgpio_build" -DEPD_BACKEND=lgpio -DCMAKE_PREFIX_PATH="$lgpio" -DEPD_WERROR=ON \
  >"$work/lgpio-configure.out"
grep -q "backend: lgpio" "$work/lgpio-configure.out" || fail "the stand-in liblgpio was not taken"
cmake --build "$lgpio_build" -j6 >/dev/null
# The real backend's libraries export what their lists say, without the emulator's names.
for list in core/epd2in13.exports classic/epd2in13_classic.exports; do
  library="$lgpio_build/lib$(basename "$list" .exports).so.1"
  python3 tests/abi/check_exports.py --backend lgpio --root . --library "$library" --list "$list" \
    || fail "$library exports other names than $list says"
done
pass "the real backend's libraries export what their lists say"
# The build tree's programs find it by their search path, which has no empty element (the
# loader would read one as the current folder).
runpath=$(readelf -d "$lgpio_build/epd_demo" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p')
[ "$runpath" = "$lgpio/lib" ] || fail "the build tree's epd_demo has the search path '$runpath'"
pass "the build tree's programs search $lgpio/lib alone"
real_prefix="$work/real-prefix"
install_and_move "$lgpio_build" "$real_prefix" "$lgpio"
mkdir -p "$work/frames-installed-real"
EPD_SIM_FRAMES="$work/frames-installed-real" env -u LD_LIBRARY_PATH "$real_prefix/bin/epd_demo" >/dev/null \
  || fail "the installed demo of the real backend exited with status $? (its lgpio not found?)"
pass "installed programs find an lgpio outside the system's folders"
grep -q "^Libs:.* -llgpio" "$real_prefix/lib/pkgconfig/epd2in13.pc" || fail "epd2in13.pc does not name -llgpio"
pass "the real backend's package names liblgpio and no path of it"
# Its Debian package depends on the package lgpio's library belongs to. As Raspberry Pi OS
# has it (liblgpio1): dpkg-shlibdeps finds the owner, here in a throwaway copy of dpkg's
# database that lists the stand-in as liblgpio1's, and takes the version from its shlibs.
lgpio_deb() {
  rm -f "$lgpio_build"/epd2in13_*.deb
  (cd "$lgpio_build" && "$@" cpack -G DEB) >"$work/lgpio-cpack.out" 2>&1 \
    || { cat "$work/lgpio-cpack.out" >&2; fail "cpack of the real backend failed"; }
  dpkg-deb -f "$lgpio_build"/epd2in13_*.deb Depends
}
admin="$work/dpkg-admin"
mkdir -p "$admin/updates"
cp -rs "${DPKG_ADMINDIR:-/var/lib/dpkg}/info" "$admin/"
{ cat "${DPKG_ADMINDIR:-/var/lib/dpkg}/status"
  printf 'Package: liblgpio1\nStatus: install ok installed\nArchitecture: %s\nVersion: 0.2.2-1\n' \
    "$(dpkg --print-architecture)"
  printf 'Maintainer: nobody <nobody@localhost>\nDescription: lgpio (stand-in)\n\n'; } >"$admin/status"
echo "$lgpio/lib/liblgpio.so.1" >"$admin/info/liblgpio1.list"
echo "liblgpio 1 liblgpio1 (>= 0.2.2)" >"$admin/info/liblgpio1.shlibs"
depends=$(lgpio_deb env DPKG_ADMINDIR="$admin")
grep -q "liblgpio1 (>= 0.2.2)" <<<"$depends" || fail "with lgpio a package's, the Debian package depends on: $depends"
pass "with lgpio as a distribution's package, the Debian package depends on liblgpio1 (>= 0.2.2)"
# An lgpio built from source is no package's: the package depends on no lgpio, and says so.
depends=$(lgpio_deb env)
if grep -q lgpio <<<"$depends"; then fail "with lgpio no package's, the Debian package depends on: $depends"; fi
grep -q "liblgpio.so.1 belongs to no Debian package" "$work/lgpio-cpack.out" \
  || fail "cpack does not say that lgpio belongs to no package"
pass "with lgpio built from source, the Debian package depends on no lgpio and cpack says so"

export LD_LIBRARY_PATH="$lgpio/lib${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
cmake -S examples/hello_c -B "$work/hello_c-real" -DCMAKE_PREFIX_PATH="$real_prefix;$lgpio" \
  -DCMAKE_C_FLAGS="-Wall -Wextra -Werror" >/dev/null
cmake --build "$work/hello_c-real" >/dev/null
run_and_compare "hello_c on the real backend (CMake)" "$work/hello_c-real/hello_c" hello_c

# shellcheck disable=SC2046
LIBRARY_PATH="$lgpio/lib" cc -std=c99 -Wall -Wextra -Werror examples/hello_c/hello.c \
  -o "$work/hello_c-real-pkgconfig" \
  $(PKG_CONFIG_PATH="$real_prefix/lib/pkgconfig" pkg-config --cflags --libs epd2in13)
run_and_compare "hello_c on the real backend (pkg-config)" "$work/hello_c-real-pkgconfig" hello_c

run_python "Python on the real backend" "$real_prefix" hello_cxx

echo "package: $passed passed, 0 failed"
