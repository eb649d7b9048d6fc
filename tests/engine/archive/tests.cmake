pkg_check_modules(TEST_LIBZIP REQUIRED IMPORTED_TARGET libzip)
add_gtest(engine_archive_tests SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/archive_test.cpp
  LIBS engine PkgConfig::TEST_LIBZIP)
