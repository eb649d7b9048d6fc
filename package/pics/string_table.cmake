# add_string_table(<target> <package path> <table.json> [OUTPUT_DIR <dir>])
#
# A string-table script: the JSON table is embedded byte for byte at build
# time (so combining marks and blanks at the end survive untouched) and the
# script returns it as a game::StringTable.
include_guard(GLOBAL)

function(add_string_table target package_path json)
  set(here ${CMAKE_CURRENT_FUNCTION_LIST_DIR})
  set(gen ${CMAKE_CURRENT_BINARY_DIR}/${target})
  add_custom_command(
    OUTPUT ${gen}/string_table_bytes.inc
    COMMAND ${CMAKE_COMMAND} -DIN=${json} -DOUT=${gen}/string_table_bytes.inc
            -P ${here}/embed_bytes.cmake
    DEPENDS ${json} ${here}/embed_bytes.cmake
    COMMENT "Embedding ${json}")
  add_script(${target} ${package_path} ${ARGN}
    ${here}/Strings.cpp ${gen}/string_table_bytes.inc)
  target_include_directories(${target} PRIVATE ${gen})
endfunction()
