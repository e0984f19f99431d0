# The library as a shared object too (libepd2in13.so.0), for Python's ctypes: the same
# objects as libepd2in13.a, so they are compiled as position-independent code. With the
# emulator backend the emulator's objects are in it as well, so that a Python process has
# one emulated header, and its C interfaces (epd_emulator.h, epd_header_emulator.h) are there.
#
# Only the versioned file is installed, not the libepd2in13.so link a linker looks for:
# a program that links -lepd2in13 keeps getting the static library, as before.

foreach(layer ${EPD_PRODUCT_LAYERS})
  set_target_properties(${layer} PROPERTIES POSITION_INDEPENDENT_CODE ON)
endforeach()

add_library(epd2in13_shared SHARED)
foreach(layer ${EPD_PRODUCT_LAYERS})
  target_sources(epd2in13_shared PRIVATE $<TARGET_OBJECTS:${layer}>)
endforeach()
# What the layers stand on: the pictures' readers and the text libraries.
target_link_libraries(epd2in13_shared PRIVATE PNG::PNG JPEG::JPEG PkgConfig::EPD_TEXT_DEPS)
if(EPD_BACKEND_CHOSEN STREQUAL "sim")
  set_target_properties(epd_sim PROPERTIES POSITION_INDEPENDENT_CODE ON)
  target_sources(epd2in13_shared PRIVATE $<TARGET_OBJECTS:epd_sim>)
  target_link_libraries(epd2in13_shared PRIVATE PNG::PNG)
else()
  target_link_libraries(epd2in13_shared PRIVATE Lgpio::lgpio)
endif()
set_target_properties(epd2in13_shared PROPERTIES
  OUTPUT_NAME epd2in13
  VERSION ${PROJECT_VERSION}
  SOVERSION ${PROJECT_VERSION_MAJOR}
  LINKER_LANGUAGE CXX)
# A symbol missing from the library fails its link here, not Python's load. (Under clang's
# sanitizers a shared object leaves their runtime to the program that loads it.)
if(NOT EPD_SANITIZE)
  target_link_options(epd2in13_shared PRIVATE -Wl,--no-undefined)
endif()
# What ctypes loads, beside the static library at the top of the build tree.
set_target_properties(epd2in13_shared PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
set(EPD_SHARED_LIBRARY_NAME libepd2in13.so.${PROJECT_VERSION_MAJOR})
install(TARGETS epd2in13_shared LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} NAMELINK_SKIP)
