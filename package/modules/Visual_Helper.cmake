# Shared screen furniture (`VISUAL_HELPER`). It draws through the display
# service, so it is built once the engine offers that service to scripts.
file(STRINGS ${PROJECT_SOURCE_DIR}/package/include/game/globals.hpp _display_service
  REGEX "engine::Display\\* display")
if(_display_service)
  add_script(module_Visual_Helper modules/Visual_Helper ${CMAKE_CURRENT_LIST_DIR}/Visual_Helper.cpp)
endif()
