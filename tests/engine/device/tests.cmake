add_gtest(engine_device_tests SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/device_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/timezone_test.cpp
  LIBS engine)
