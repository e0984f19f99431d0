# A compiler's memory on a small machine (a Pi Zero 2 has 512 MB for everything): with
# EPD_COMPILER_LOW_MEMORY GCC collects its garbage sooner, which lowers each compile's peak
# by about a third and costs about a fifth more time; the code it makes is the same.
# scripts/demo.sh turns it on where the machine has under 2 GB and plans its jobs by the
# figures in docs/install.md (scripts/compile-peaks.py measures them).
option(EPD_COMPILER_LOW_MEMORY "Compile with GCC's garbage collection set for a small machine" OFF)
if(EPD_COMPILER_LOW_MEMORY)
  set(low_memory --param=ggc-min-expand=20 --param=ggc-min-heapsize=32768)
  add_compile_options("$<$<COMPILE_LANG_AND_ID:CXX,GNU>:${low_memory}>"
                      "$<$<COMPILE_LANG_AND_ID:C,GNU>:${low_memory}>")
endif()
