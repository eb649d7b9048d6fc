# The advertising wrapper over the engine's advertising client.
add_script(module_Appodeal modules/Appodeal ${CMAKE_CURRENT_LIST_DIR}/Appodeal.cpp)
