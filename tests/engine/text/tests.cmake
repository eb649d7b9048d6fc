add_gtest(engine_text_tests SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/layout_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/render_test.cpp
  LIBS engine)
