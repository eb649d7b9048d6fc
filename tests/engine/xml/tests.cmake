add_gtest(engine_xml_tests SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/xml_test.cpp
  LIBS engine)
