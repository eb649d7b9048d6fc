# The code package's older single string table (no part of the app runs it).
include(${PROJECT_SOURCE_DIR}/package/pics/string_table.cmake)
add_string_table(module_Strings modules/Strings ${CMAKE_CURRENT_LIST_DIR}/Strings/strings.json)
