# The libraries as shared objects too: libepd2in13.so.1 (the core, for Python's ctypes and
# for programs) and libepd2in13_classic.so.1 (the classic calls), made of the same objects as
# the static libraries, so they are compiled as position-independent code. Each exports only
# the names of its list (cmake/Exports.cmake): core/epd2in13.exports, the core's epd_*
# calls, and classic/epd2in13_classic.exports, the classic calls.
#
# The classic library carries the core's objects it stands on inside, hidden, so that a
# program of the classic calls links it alone. With the emulator backend each library has
# the emulator's objects in it as well, so that a process has one emulated header per
# library, and the core's has the emulator's C interfaces (epd_emulator.h,
# epd_header_emulator.h) for Python.
#
# Only the versioned files are installed, not the .so links a linker looks for: a program
# that links -lepd2in13 keeps getting the static library, as before.
include(cmake/Exports.cmake)

foreach(layer ${EPD_PRODUCT_LAYERS})
  set_target_properties(${layer} PROPERTIES POSITION_INDEPENDENT_CODE ON)
endforeach()
if(EPD_BACKEND_CHOSEN STREQUAL "sim")
  set_target_properties(epd_sim PROPERTIES POSITION_INDEPENDENT_CODE ON
    C_VISIBILITY_PRESET hidden CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
endif()

# A shared library of `layers` (and of the backend) named `name`, exporting what `list` says.
function(epd_shared_library target name list version_node)
  add_library(${target} SHARED)
  foreach(layer ${ARGN})
    target_sources(${target} PRIVATE $<TARGET_OBJECTS:${layer}>)
  endforeach()
  # What the layers stand on: the pictures' readers and the text libraries.
  target_link_libraries(${target} PRIVATE PNG::PNG JPEG::JPEG PkgConfig::EPD_TEXT_DEPS)
  if(EPD_BACKEND_CHOSEN STREQUAL "sim")
    target_sources(${target} PRIVATE $<TARGET_OBJECTS:epd_sim>)
  else()
    target_link_libraries(${target} PRIVATE Lgpio::lgpio)
  endif()
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME ${name}
    VERSION ${PROJECT_VERSION}
    SOVERSION ${PROJECT_VERSION_MAJOR}
    LINKER_LANGUAGE CXX
    # Beside the static libraries at the top of the build tree.
    LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
  # A symbol missing from the library fails its link here, not a program's load. (Under
  # clang's sanitizers a shared object leaves their runtime to the program that loads it.)
  if(NOT EPD_SANITIZE AND NOT EPD_TSAN)
    target_link_options(${target} PRIVATE -Wl,--no-undefined)
  endif()
  epd_export_list(${target} ${list} ${version_node})
  install(TARGETS ${target} LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} NAMELINK_SKIP)
endfunction()

epd_shared_library(epd2in13_shared epd2in13 ${PROJECT_SOURCE_DIR}/core/epd2in13.exports
  EPD2IN13_1 ${EPD_CORE_LAYERS})
epd_shared_library(epd2in13_classic_shared epd2in13_classic
  ${PROJECT_SOURCE_DIR}/classic/epd2in13_classic.exports EPD2IN13_CLASSIC_1 ${EPD_PRODUCT_LAYERS})
set(EPD_SHARED_LIBRARY_NAME libepd2in13.so.${PROJECT_VERSION_MAJOR})
