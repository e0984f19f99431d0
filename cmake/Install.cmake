# `cmake --install`: the libraries and their public headers (usable from C and C++), the
# demo, the example programs and the converter, a CMake package (find_package(epd2in13)
# gives the targets epd2in13::epd2in13, the core with its backend, and
# epd2in13::epd2in13_classic, the classic calls over it) and the pkg-config files
# epd2in13.pc and epd2in13_classic.pc.
#
#   cmake --install build --prefix /usr/local
#
# Layout under the prefix:
#   lib/libepd2in13.a, lib/libepd2in13_classic.a (and libepd_sim.a with the emulator
#   backend); lib/libepd2in13.so.1, lib/libepd2in13_classic.so.1 (cmake/SharedLibrary.cmake)
#   include/epd2in13/*.h
#   bin/epd_demo, the examples, img2epd and its png2epd link
#   lib/cmake/epd2in13/, lib/pkgconfig/epd2in13.pc, lib/pkgconfig/epd2in13_classic.pc

include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(EPD_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/epd2in13)

# Users include <epd2in13/NAME.h>: only the prefix's include/ goes on their include path,
# never include/epd2in13 itself, so the generic names (fonts.h, images.h) stay out of it.
target_include_directories(epd2in13 PUBLIC $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
target_include_directories(epd2in13_classic PUBLIC $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)

# The libraries are C++ inside; a program linked as C gets the C++ runtime libraries that
# the C++ compiler adds on its own and the C compiler does not (by name: stdc++, m).
set(EPD_CXX_RUNTIME_LIBS ${CMAKE_CXX_IMPLICIT_LINK_LIBRARIES})
if(CMAKE_C_IMPLICIT_LINK_LIBRARIES)
  list(REMOVE_ITEM EPD_CXX_RUNTIME_LIBS ${CMAKE_C_IMPLICIT_LINK_LIBRARIES})
endif()
list(REMOVE_DUPLICATES EPD_CXX_RUNTIME_LIBS)
set(EPD_PC_RUNTIME_LIBS "")
foreach(lib ${EPD_CXX_RUNTIME_LIBS})
  string(APPEND EPD_PC_RUNTIME_LIBS " -l${lib}")
endforeach()

# The pictures' readers, with either backend.
set(EPD_PC_REQUIRES "libpng libjpeg freetype2 harfbuzz fribidi fontconfig")
set(EPD_EXPORTED_TARGETS epd2in13 epd2in13_classic epd_backend)
if(EPD_BACKEND_CHOSEN STREQUAL "sim")
  target_include_directories(epd_sim PUBLIC $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
  list(APPEND EPD_EXPORTED_TARGETS epd_sim)
  set(EPD_PC_BACKEND_LIBS "-lepd_sim")
else()
  # liblgpio ships no pkg-config file; it is named, and found where the linker looks.
  set(EPD_PC_BACKEND_LIBS "-llgpio")
endif()

install(TARGETS ${EPD_EXPORTED_TARGETS} EXPORT epd2in13Targets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES ${EPD_PUBLIC_HEADERS} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/epd2in13)
install(EXPORT epd2in13Targets NAMESPACE epd2in13:: DESTINATION ${EPD_INSTALL_CMAKEDIR})

# Programs: the demo here; the examples and the converter install themselves in their own
# folders. The generators are for the project's developers and stay in the build tree.
install(TARGETS epd_demo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/epd2in13Config.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/epd2in13Config.cmake
  INSTALL_DESTINATION ${EPD_INSTALL_CMAKEDIR})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/epd2in13ConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/epd2in13Config.cmake
  ${CMAKE_CURRENT_BINARY_DIR}/epd2in13ConfigVersion.cmake
  ${CMAKE_CURRENT_LIST_DIR}/FindLgpio.cmake
  DESTINATION ${EPD_INSTALL_CMAKEDIR})

# The prefix is found from the file's own place, so the tree can be installed anywhere
# (cmake --install --prefix) or moved.
file(RELATIVE_PATH EPD_PC_TO_PREFIX /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
string(REGEX REPLACE "/$" "" EPD_PC_TO_PREFIX "${EPD_PC_TO_PREFIX}")
foreach(pc epd2in13 epd2in13_classic)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/${pc}.pc.in ${CMAKE_CURRENT_BINARY_DIR}/${pc}.pc @ONLY)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${pc}.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endforeach()
