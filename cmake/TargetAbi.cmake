# The C library's sizes of files and of time, the same on every Pi: on a 32-bit target
# (armhf) off_t is 64 bits for everything built, so that a frames folder on a large or
# 64-bit file system lists (readdir would fail with EOVERFLOW), and time_t is 64 bits, so
# that the clock runs past 2038.
#
# Debian 12's armhf libraries are built with 32-bit time_t, so a target whose time_t crosses
# into one of them (libical's API takes time_t) keeps the library's size and converts at
# that boundary:
#
#   set_target_properties(my_target PROPERTIES EPD_LIBRARY_TIME_T ON)
#
# (Best a small library of only the units that call it, so that the rest keeps 64-bit time.)
# Its off_t stays 64 bits: glibc gives both sizes of every file call.
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  add_compile_definitions(_FILE_OFFSET_BITS=64
    $<$<NOT:$<BOOL:$<TARGET_PROPERTY:EPD_LIBRARY_TIME_T>>>:_TIME_BITS=64>)
endif()

# GCC notes on 32-bit ARM that a structure's passing changed in GCC 7.1: nothing here is
# linked with code that old.
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^arm" AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options(-Wno-psabi)
endif()
