# Chooses what the board layer's <lgpio.h> is: the real liblgpio when it is installed,
# the emulator under sim/ otherwise. Provides the interface target epd_backend and
# EPD_BACKEND_CHOSEN (lgpio or sim).

find_path(LGPIO_INCLUDE_DIR lgpio.h)
find_library(LGPIO_LIBRARY lgpio)

if(EPD_BACKEND STREQUAL "lgpio")
  if(NOT LGPIO_INCLUDE_DIR OR NOT LGPIO_LIBRARY)
    message(FATAL_ERROR "EPD_BACKEND=lgpio but lgpio.h or liblgpio was not found. "
      "On a Raspberry Pi: sudo apt-get install liblgpio-dev")
  endif()
  set(EPD_BACKEND_CHOSEN lgpio)
elseif(EPD_BACKEND STREQUAL "sim")
  set(EPD_BACKEND_CHOSEN sim)
elseif(EPD_BACKEND STREQUAL "auto")
  if(LGPIO_INCLUDE_DIR AND LGPIO_LIBRARY)
    set(EPD_BACKEND_CHOSEN lgpio)
  else()
    set(EPD_BACKEND_CHOSEN sim)
  endif()
else()
  message(FATAL_ERROR "EPD_BACKEND must be auto, lgpio or sim, not '${EPD_BACKEND}'")
endif()

add_library(epd_backend INTERFACE)
if(EPD_BACKEND_CHOSEN STREQUAL "lgpio")
  message(STATUS "epd2in13 backend: lgpio (real hardware, ${LGPIO_LIBRARY})")
  target_include_directories(epd_backend INTERFACE ${LGPIO_INCLUDE_DIR})
  target_link_libraries(epd_backend INTERFACE ${LGPIO_LIBRARY})
else()
  message(STATUS "epd2in13 backend: sim (the panel emulator; for the real panel on a "
    "Raspberry Pi install the lgpio development package: sudo apt-get install liblgpio-dev)")
  find_package(PNG REQUIRED)
  file(GLOB EPD_SIM_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/sim/*.cpp)
  add_library(epd_sim STATIC ${EPD_SIM_SOURCES})
  target_include_directories(epd_sim PUBLIC $<BUILD_INTERFACE:${CMAKE_CURRENT_SOURCE_DIR}/sim>)
  target_link_libraries(epd_sim PUBLIC PNG::PNG)
  # Its pictures are written and read through the image module (headers only).
  target_include_directories(epd_sim PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/image)
  target_link_libraries(epd_backend INTERFACE epd_sim)
endif()
