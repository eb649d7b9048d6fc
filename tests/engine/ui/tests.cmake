add_gtest(engine_ui_tests SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/native_ui_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/widget_test.cpp
  LIBS engine)
