add_gtest(engine_ads_tests SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/stand_in_ads_test.cpp
  LIBS engine)
