# What a shared library exports: the names of its committed list and nothing else, through a
# linker version script made from the list. A line of the list is a name, and after it the
# word `emulator` when the name exists only in the emulator build; `headers:` lines name the
# public headers that declare them; # starts a comment. tests/abi/check_exports.py holds the
# built library and those headers to the same list.

function(epd_export_list target list version_node)
  file(STRINGS ${list} lines REGEX "^[A-Za-z_][A-Za-z_0-9]*([ \t]+emulator)?[ \t]*$")
  set(names "")
  foreach(line ${lines})
    string(REGEX MATCH "^[A-Za-z_][A-Za-z_0-9]*" name "${line}")
    if(line MATCHES "[ \t]emulator[ \t]*$" AND NOT EPD_BACKEND_CHOSEN STREQUAL "sim")
      continue()
    endif()
    string(APPEND names "    ${name};\n")
  endforeach()
  set(script ${PROJECT_BINARY_DIR}/exports/${target}.map)
  file(WRITE ${script}.new "${version_node} {\n  global:\n${names}  local:\n    *;\n};\n")
  configure_file(${script}.new ${script} COPYONLY)
  target_link_options(${target} PRIVATE -Wl,--version-script=${script})
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${script})
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${list})
endfunction()
