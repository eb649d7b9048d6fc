find_package(OpenSSL REQUIRED)
add_gtest(engine_http_tests SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/http_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fake_http_test.cpp
  LIBS engine PkgConfig::HTTPLIB OpenSSL::SSL OpenSSL::Crypto)
