# Chooses what the board layer's <lgpio.h> is: the real liblgpio when it is installed,
# the emulator under sim/ otherwise. Provides the interface target epd_backend and
# EPD_BACKEND_CHOSEN (lgpio or sim).

list(APPEND CMAKE_MODULE_PATH ${CMAKE_CURRENT_LIST_DIR})
if(NOT EPD_BACKEND STREQUAL "sim")
  find_package(Lgpio QUIET)
endif()

if(EPD_BACKEND STREQUAL "lgpio")
  if(NOT Lgpio_FOUND)
    message(FATAL_ERROR "EPD_BACKEND=lgpio but lgpio.h or liblgpio was not found. "
      "On a Raspberry Pi: sudo apt-get install liblgpio-dev")
  endif()
  set(EPD_BACKEND_CHOSEN lgpio)
elseif(EPD_BACKEND STREQUAL "sim")
  set(EPD_BACKEND_CHOSEN sim)
elseif(EPD_BACKEND STREQUAL "auto")
  if(Lgpio_FOUND)
    set(EPD_BACKEND_CHOSEN lgpio)
  else()
    set(EPD_BACKEND_CHOSEN sim)
  endif()
else()
  message(FATAL_ERROR "EPD_BACKEND must be auto, lgpio or sim, not '${EPD_BACKEND}'")
endif()

add_library(epd_backend INTERFACE)
if(EPD_BACKEND_CHOSEN STREQUAL "lgpio")
  message(STATUS "epd2in13 backend: lgpio (real hardware, ${Lgpio_LIBRARY})")
  # Through the imported target, so the installed package finds the library again on the
  # user's machine instead of carrying this one's path.
  target_link_libraries(epd_backend INTERFACE Lgpio::lgpio)
else()
  message(STATUS "epd2in13 backend: sim (the panel emulator; for the real panel on a "
    "Raspberry Pi install the lgpio development package: sudo apt-get install liblgpio-dev)")
  find_package(PNG REQUIRED)
  add_library(epd_sim STATIC
    ${CMAKE_CURRENT_SOURCE_DIR}/sim/boards.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/sim/clock.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/sim/config.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/sim/controller_commands.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/sim/event_text.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/sim/file_lock.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/sim/frame_picture.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/sim/frame_sidecar.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/sim/frame_writer.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/sim/frames.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/sim/lgpio_sim.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/sim/panel_controller.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/sim/panel_view.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/sim/run_animation.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/sim/trace_file.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/sim/variants.cpp)
  target_include_directories(epd_sim PUBLIC $<BUILD_INTERFACE:${CMAKE_CURRENT_SOURCE_DIR}/sim>)
  target_link_libraries(epd_sim PUBLIC PNG::PNG)
  # Its pictures are written and read through the image module (headers only).
  target_include_directories(epd_sim PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/image)
  # Emulated panels driven directly, each behind a bus of the core's (core/epd_bus.h).
  target_sources(epd_sim PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/sim/epd_emulator.cpp)
  # The lgpio emulator's header from C (for Python): its settings, clock and glass.
  target_sources(epd_sim PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/sim/epd_header_emulator.cpp)
  target_include_directories(epd_sim PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/core)
  target_link_libraries(epd_backend INTERFACE epd_sim)
endif()
