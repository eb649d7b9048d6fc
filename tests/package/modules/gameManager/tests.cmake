add_gtest(package_game_manager_tests SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/game_states_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/game_control_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/game_resources_test.cpp
  LIBS gameManager_impl eventsManager_impl game_common)
