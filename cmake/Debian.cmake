# Debian packages of a build: `cpack -G DEB` in the build tree makes epd2in13_VERSION_ARCH.deb
# with everything `cmake --install` puts in place (the libraries, the headers, the CMake and
# pkg-config files, the programs, the Python package) and the clock's systemd unit, which
# installs with `apt install ./epd2in13_*.deb`. Configure the tree with
# -DCMAKE_INSTALL_PREFIX=/usr for the distribution's layout (the libraries in the multiarch
# folder, the Python package where every Python 3 of the system looks).
#
# Depends: the shared libraries the programs and the library need (found by dpkg-shlibdeps,
# from dpkg-dev), python3 and python3-pil; for the real backend, the package lgpio's library
# belongs to where the package is made (Raspberry Pi OS: liblgpio1), or none for an lgpio
# built from source (DebianLgpio.cmake.in). Building programs against it needs pkg-config and
# the backend's development package, suggested.

set(EPD_DEB_MAINTAINER "epd2in13 maintainers <root@localhost>" CACHE STRING
  "The Maintainer field of the Debian packages")

# The clock's unit, with the path the programs have under this prefix; only for the system's
# own prefix, where systemd looks for units that packages bring.
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  file(READ ${PROJECT_SOURCE_DIR}/examples/clock/epd-clock.service unit)
  string(REPLACE "ExecStart=/usr/local/bin/" "ExecStart=${CMAKE_INSTALL_FULL_BINDIR}/" unit "${unit}")
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/epd-clock.service.new "${unit}")
  configure_file(${CMAKE_CURRENT_BINARY_DIR}/epd-clock.service.new
    ${CMAKE_CURRENT_BINARY_DIR}/epd-clock.service COPYONLY)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/epd-clock.service DESTINATION lib/systemd/system)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME epd2in13)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${EPD_DEB_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "2.13-inch three-colour e-paper panel on a Raspberry Pi: library, programs, Python package")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Drives a 122 x 250 black, white and red e-paper panel wired to a Raspberry Pi's header over\n\
SPI and three GPIO lines through lgpio, or an emulation of it (backend ${EPD_BACKEND_CHOSEN}):\n\
the core library (libepd2in13.so.1) with its C++ layer, the classic calls' library\n\
(libepd2in13_classic.so.1), both also static, the Python package epd2in13, the demo, a\n\
clock with its systemd unit, a self-test and a picture converter.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
# A shlibs file for the two shared libraries, at their SOVERSION (what each exports is
# held to its committed list: core/epd2in13.exports, classic/epd2in13_classic.exports).
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
# Without the build's debug information: a tenth of the size.
set(CPACK_STRIP_FILES ON)
find_program(EPD_DPKG_SHLIBDEPS dpkg-shlibdeps)
set(depends "python3, python3-pil")
if(EPD_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  # Without dpkg-dev, the libraries the build links, by the names Debian 12 gives them.
  string(APPEND depends ", libc6, libgcc-s1, libstdc++6, libpng16-16, libjpeg62-turbo, libfreetype6, libharfbuzz0b, libfribidi0, libfontconfig1")
  if(TARGET epd_view)
    string(APPEND depends ", libmicrohttpd12")
  endif()
  if(TARGET epd_dash)
    string(APPEND depends ", libtomlplusplus3, libqrencode4, libical3, libfontconfig1, libcurl3-gnutls")
  endif()
endif()
# What pkg-config asks for when a program builds against the library.
set(dev_packages "libpng-dev, libjpeg62-turbo-dev, libfreetype-dev, libharfbuzz-dev, libfribidi-dev, libfontconfig-dev, libstdc++-dev")
if(EPD_BACKEND_CHOSEN STREQUAL "lgpio")
  get_filename_component(EPD_LGPIO_LIBRARY_FILE "${Lgpio_LIBRARY}" REALPATH)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/DebianLgpio.cmake.in ${CMAKE_CURRENT_BINARY_DIR}/DebianLgpio.cmake @ONLY)
  set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_BINARY_DIR}/DebianLgpio.cmake)
  set(CPACK_DEBIAN_PACKAGE_SUGGESTS "pkg-config, liblgpio-dev, ${dev_packages}")
else()
  set(CPACK_DEBIAN_PACKAGE_SUGGESTS "pkg-config, ${dev_packages}")
endif()
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${depends}")
include(CPack)
