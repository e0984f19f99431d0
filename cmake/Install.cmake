# `cmake --install`: the library and its public headers (usable from C and C++), the demo,
# the example programs and the converter, a CMake package (find_package(epd2in13) gives the
# target epd2in13::epd2in13 with its backend) and a pkg-config file epd2in13.pc.
#
#   cmake --install build --prefix /usr/local
#
# Layout under the prefix:
#   lib/libepd2in13.a (and libepd_sim.a with the emulator backend)
#   include/epd2in13/*.h
#   bin/epd_demo, the examples and png2epd
#   lib/cmake/epd2in13/, lib/pkgconfig/epd2in13.pc

include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(EPD_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/epd2in13)
set(EPD_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/epd2in13)

set(EPD_PUBLIC_HEADERS
  board/board_lgpio.h
  driver/2in13_epd.h
  driver/epd_commands.h
  gui/epd_gui.h
  gui/fonts/fonts.h
  app/images.h
  app/demo_picture.h)

target_include_directories(epd2in13 PUBLIC $<INSTALL_INTERFACE:${EPD_INSTALL_INCLUDEDIR}>)

set(EPD_EXPORTED_TARGETS epd2in13 epd_backend)
if(EPD_BACKEND_CHOSEN STREQUAL "sim")
  # The emulator stands in for liblgpio: its <lgpio.h> and its C++ interface go along.
  list(APPEND EPD_PUBLIC_HEADERS sim/lgpio.h sim/epd_sim.h)
  target_include_directories(epd_sim PUBLIC $<INSTALL_INTERFACE:${EPD_INSTALL_INCLUDEDIR}>)
  list(APPEND EPD_EXPORTED_TARGETS epd_sim)
  set(EPD_PC_REQUIRES "libpng")
  set(EPD_PC_BACKEND_LIBS "-lepd_sim")
else()
  set(EPD_PC_REQUIRES "")
  get_filename_component(EPD_LGPIO_LIBDIR ${LGPIO_LIBRARY} DIRECTORY)
  set(EPD_PC_BACKEND_LIBS "-L${EPD_LGPIO_LIBDIR} -llgpio")
endif()

install(TARGETS ${EPD_EXPORTED_TARGETS} EXPORT epd2in13Targets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES ${EPD_PUBLIC_HEADERS} DESTINATION ${EPD_INSTALL_INCLUDEDIR})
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
  DESTINATION ${EPD_INSTALL_CMAKEDIR})

# The libraries are static and written in C++, so a C program links the C++ runtime too.
# The prefix is found from the file's own place, so the tree can be installed anywhere
# (cmake --install --prefix) or moved.
file(RELATIVE_PATH EPD_PC_TO_PREFIX /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
string(REGEX REPLACE "/$" "" EPD_PC_TO_PREFIX "${EPD_PC_TO_PREFIX}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/epd2in13.pc.in ${CMAKE_CURRENT_BINARY_DIR}/epd2in13.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/epd2in13.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
