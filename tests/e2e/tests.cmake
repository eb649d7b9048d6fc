add_gtest(e2e_game_tests SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/game_show_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/game_timing_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sync_game_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/menu_pages_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/suspend_resume_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/advertising_test.cpp
  LIBS app_host devserver_lib minimal_screen)
add_dependencies(e2e_game_tests scripts)
