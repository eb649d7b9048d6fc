# The live game module. Its logic is an object library so that tests and the
# tick benchmark can link it directly; the script adds the entry point.
add_library(gameManager_impl OBJECT ${CMAKE_CURRENT_LIST_DIR}/gameManager/GameManager.cpp)
target_include_directories(gameManager_impl PUBLIC ${CMAKE_CURRENT_LIST_DIR}/gameManager)
target_link_libraries(gameManager_impl PUBLIC game_common)
add_script(module_gameManager modules/gameManager
  ${CMAKE_CURRENT_LIST_DIR}/gameManager/main.cpp $<TARGET_OBJECTS:gameManager_impl>)
target_include_directories(module_gameManager PRIVATE ${CMAKE_CURRENT_LIST_DIR}/gameManager)
