add_gtest(engine_objectstore_tests SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/sigv4_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/signature_test.cpp
  LIBS engine)
