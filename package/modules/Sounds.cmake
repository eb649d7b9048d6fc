# Sound effects by name (`SOUNDS`).
add_script(module_Sounds modules/Sounds ${CMAKE_CURRENT_LIST_DIR}/Sounds.cpp)
