# Finds liblgpio, the GPIO and SPI library of the real panel backend, and gives the imported
# target Lgpio::lgpio. Used when building, and by the installed package on the user's machine,
# so the package names the library and never the path it had where the package was built.
#
#   Lgpio_FOUND, Lgpio_INCLUDE_DIR, Lgpio_LIBRARY, and the target Lgpio::lgpio

find_path(Lgpio_INCLUDE_DIR lgpio.h)
find_library(Lgpio_LIBRARY lgpio)
mark_as_advanced(Lgpio_INCLUDE_DIR Lgpio_LIBRARY)

include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(Lgpio REQUIRED_VARS Lgpio_LIBRARY Lgpio_INCLUDE_DIR)

if(Lgpio_FOUND AND NOT TARGET Lgpio::lgpio)
  add_library(Lgpio::lgpio UNKNOWN IMPORTED)
  set_target_properties(Lgpio::lgpio PROPERTIES
    IMPORTED_LOCATION "${Lgpio_LIBRARY}"
    INTERFACE_INCLUDE_DIRECTORIES "${Lgpio_INCLUDE_DIR}")
endif()
