# The artwork generator's own tests (Python's unittest), one CTest test a case.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
foreach(case
    test_failing_drawing_fails_the_run_naming_the_picture
    test_whole_run_writes_every_listed_file_and_clears_leftovers
    test_drawings_see_only_the_listed_fonts_one_thread_each)
  string(REGEX REPLACE "^test_" "" _name ${case})
  add_test(NAME ArtworkGenerator.${_name}
    COMMAND ${Python3_EXECUTABLE} -m unittest generate_test.GeneratorRun.${case}
    WORKING_DIRECTORY ${CMAKE_CURRENT_LIST_DIR})
endforeach()
