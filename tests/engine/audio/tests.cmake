add_gtest(engine_audio_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/audio_test.cpp LIBS engine)
# The device's own state, seen through SDL.
pkg_check_modules(AUDIO_TEST_SDL REQUIRED IMPORTED_TARGET sdl2)
target_link_libraries(engine_audio_tests PRIVATE PkgConfig::AUDIO_TEST_SDL)
