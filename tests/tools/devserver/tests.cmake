add_gtest(tools_devserver_tests SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/devserver_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/bucket_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/social_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/push_test.cpp
  LIBS devserver_lib engine PkgConfig::HTTPLIB)
