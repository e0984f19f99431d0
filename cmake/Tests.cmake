# Decides whether the tests are built: they run on the emulator and need GoogleTest. Without
# it the project still configures, so the demo and the tools build on a machine that has
# only the demo's packages. Sets EPD_TESTS_ENABLED and prints one line when the tests are off.

set(EPD_TESTS_ENABLED OFF)
if(NOT EPD_BUILD_TESTS)
  message(STATUS "epd2in13 tests: off (EPD_BUILD_TESTS=OFF)")
elseif(NOT EPD_BACKEND_CHOSEN STREQUAL "sim")
  message(STATUS "epd2in13 tests: off (they run on the emulator: configure with -DEPD_BACKEND=sim)")
else()
  find_package(GTest QUIET)
  if(GTest_FOUND)
    set(EPD_TESTS_ENABLED ON)
    enable_testing()
  else()
    message(STATUS "epd2in13 tests: off (GoogleTest not found: sudo apt-get install googletest "
      "libgtest-dev libgmock-dev, or run scripts/test.sh, which installs all the tests need)")
  endif()
endif()
