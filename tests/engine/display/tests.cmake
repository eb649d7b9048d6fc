add_gtest(engine_display_tests SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/display_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/touch_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/transition_test.cpp
  LIBS engine)
