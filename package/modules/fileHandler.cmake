# Whole-file helpers and the first-run marker.
add_script(module_fileHandler modules/fileHandler ${CMAKE_CURRENT_LIST_DIR}/fileHandler.cpp)
