add_gtest(engine_audio_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/audio_test.cpp LIBS engine)
