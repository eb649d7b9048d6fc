# Shared screen furniture (`VISUAL_HELPER`), drawn through the display service.
add_script(module_Visual_Helper modules/Visual_Helper ${CMAKE_CURRENT_LIST_DIR}/Visual_Helper.cpp)
