add_gtest(tools_publish_tests SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/publish_test.cpp
  LIBS publish_lib)
add_dependencies(tools_publish_tests fixtures scripts artwork)
target_compile_definitions(tools_publish_tests PRIVATE PUBLISH_MANIFEST="${CMAKE_BINARY_DIR}/publish_manifest.json")
