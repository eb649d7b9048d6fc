add_gtest(engine_render_tests SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/render_test.cpp
  LIBS engine)
