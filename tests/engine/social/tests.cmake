add_gtest(engine_social_tests SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/social_test.cpp
  LIBS engine devserver_lib PkgConfig::HTTPLIB)
target_compile_definitions(engine_social_tests PRIVATE FAKEBROWSER="$<TARGET_FILE:fakebrowser>")
add_dependencies(engine_social_tests fakebrowser)
