# The headers a program of the user's includes, as <epd2in13/NAME.h>. They are copied into
# the build tree's include/epd2in13/ (again whenever one changes), so that programs built in
# this tree include them exactly as they do from an installed package.

set(EPD_PUBLIC_HEADERS
  core/epd_core.h
  core/epd_picture.h
  core/epd_bus.h
  core/epd_progress.h
  core/epd_commands.h
  core/fonts/font_tables.h
  classic/board/board_lgpio.h
  classic/driver/2in13_epd.h
  classic/gui/epd_gui.h
  classic/gui/epd_gui_layout.h
  classic/gui/paint_types.h
  classic/gui/fonts.h
  assets/images.h
  app/demo_picture.h
  cxx/epd2in13.hpp)
if(EPD_BACKEND_CHOSEN STREQUAL "sim")
  # The emulator's C++ interface, for programs that look at what the emulated panel shows,
  # and the controller's commands as it knows them.
  list(APPEND EPD_PUBLIC_HEADERS sim/epd_sim.h sim/controller_commands.h)
endif()

set(EPD_STAGED_INCLUDE_DIR ${PROJECT_BINARY_DIR}/include)
file(REMOVE_RECURSE ${EPD_STAGED_INCLUDE_DIR}/epd2in13)
foreach(header ${EPD_PUBLIC_HEADERS})
  get_filename_component(name ${header} NAME)
  configure_file(${PROJECT_SOURCE_DIR}/${header} ${EPD_STAGED_INCLUDE_DIR}/epd2in13/${name} COPYONLY)
endforeach()
