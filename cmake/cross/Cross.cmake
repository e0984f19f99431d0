# What the two toolchain files beside this one share: Debian's cross compiler for
# EPD_CROSS_TRIPLET, the target's libraries from the multiarch folders (the -dev packages of
# its architecture, installed beside this machine's), and qemu-user to run what was built
# (tests, and the test discovery at build time). qemu finds the target's loader and libraries
# where multiarch put them, so it needs no -L.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${EPD_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${EPD_CROSS_TRIPLET}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${EPD_CROSS_TRIPLET})

# Programs (python3, the compilers' helpers) are this machine's; libraries and headers the
# target's, which multiarch keeps under the same /usr.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

# pkg-config reads only the target's .pc files (the architecture-free ones of /usr/share too).
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${EPD_CROSS_TRIPLET}/pkgconfig:/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")

find_program(EPD_CROSS_QEMU ${EPD_CROSS_QEMU_NAME})
if(NOT EPD_CROSS_QEMU)
  message(FATAL_ERROR "${EPD_CROSS_QEMU_NAME} not found: sudo apt-get install qemu-user "
    "(or run scripts/test-cross.sh, which installs what a cross build needs)")
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR ${EPD_CROSS_QEMU})

# The packages made here: of the target's Debian architecture, the libraries in its multiarch
# folder (which GNUInstallDirs leaves out of a cross build).
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${EPD_CROSS_DEBIAN_ARCH})
if(NOT DEFINED CMAKE_INSTALL_LIBDIR)
  set(CMAKE_INSTALL_LIBDIR lib/${EPD_CROSS_TRIPLET} CACHE PATH "Object code libraries (lib/TRIPLET)")
endif()
