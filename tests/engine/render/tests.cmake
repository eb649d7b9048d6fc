add_gtest(engine_render_tests SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/render_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/painter_test.cpp
  LIBS engine)
# The painter's own header, for comparing its savings with what it drew without them.
pkg_check_modules(RENDER_TEST_SDL REQUIRED IMPORTED_TARGET sdl2)
target_include_directories(engine_render_tests PRIVATE ${PROJECT_SOURCE_DIR}/engine/src/render)
target_link_libraries(engine_render_tests PRIVATE PkgConfig::RENDER_TEST_SDL)
