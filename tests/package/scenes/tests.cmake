add_gtest(package_screens_tests SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/minimal_screens_test.cpp
  LIBS app_host minimal_screen)
add_dependencies(package_screens_tests scripts)

add_gtest(package_waiting_screen_tests SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/waiting_screen_test.cpp
  LIBS app_host minimal_screen)
add_dependencies(package_waiting_screen_tests scripts)

# A screen drawn offscreen with each region's resources package; the
# pictures go to the build's screenshots folder.
function(add_screen_picture_test name source)
  add_gtest(${name} SOURCES ${source} LIBS app_host)
  target_compile_definitions(${name} PRIVATE
    RESOURCES_STAGING_DIR="${RESOURCES_STAGING_DIR}" SCREENSHOT_DIR="${CMAKE_BINARY_DIR}/screenshots")
  add_dependencies(${name} scripts)
  if(TARGET artwork)
    add_dependencies(${name} artwork)
  endif()
endfunction()
add_screen_picture_test(package_waiting_screen_picture_tests ${CMAKE_CURRENT_LIST_DIR}/waiting_screen_pictures_test.cpp)

add_gtest(package_menu_screens_tests SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/closed_doors_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/main_menu_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/high_scores_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/menu_screenshots_test.cpp
  LIBS app_host menu_screens)
target_compile_definitions(package_menu_screens_tests PRIVATE RESOURCES_STAGING_DIR="${RESOURCES_STAGING_DIR}")
add_dependencies(package_menu_screens_tests scripts)

add_gtest(package_score_box_tests SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/score_box_test.cpp
  LIBS scene_common)
add_gtest(package_result_screens_tests SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/waitForResultsScreen_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/resultsScreen_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pleaseWaitScreen_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gameEndScreen_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/errorScreen_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/back_button_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/screenshots_test.cpp
  LIBS app_host)
target_compile_definitions(package_result_screens_tests PRIVATE RESOURCES_STAGING_DIR="${RESOURCES_STAGING_DIR}")
add_dependencies(package_result_screens_tests scripts)
if(TARGET artwork)
  add_dependencies(package_result_screens_tests artwork)
endif()
add_gtest(package_question_screen_tests SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/question_screen_test.cpp
  LIBS app_host gameManager_impl minimal_screen)
target_compile_definitions(package_question_screen_tests PRIVATE RESOURCES_STAGING_DIR="${RESOURCES_STAGING_DIR}")
add_dependencies(package_question_screen_tests scripts fixtures)
add_screen_picture_test(package_question_screen_picture_tests ${CMAKE_CURRENT_LIST_DIR}/question_screen_pictures_test.cpp)

add_gtest(package_extra_screens_tests SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/settings_overlay_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/instructions_screen_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/webview_screen_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/extra_screenshots_test.cpp
  LIBS app_host devserver_lib)
target_compile_definitions(package_extra_screens_tests PRIVATE RESOURCES_STAGING_DIR="${RESOURCES_STAGING_DIR}")
add_dependencies(package_extra_screens_tests scripts)
if(TARGET artwork)
  add_dependencies(package_extra_screens_tests artwork)
endif()

add_gtest(package_pre_ad_notice_tests SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/pre_ad_notice_test.cpp
  LIBS app_host)
target_compile_definitions(package_pre_ad_notice_tests PRIVATE
  RESOURCES_STAGING_DIR="${RESOURCES_STAGING_DIR}" SCREENSHOT_DIR="${CMAKE_BINARY_DIR}/screenshots")
add_dependencies(package_pre_ad_notice_tests scripts)
if(TARGET artwork)
  add_dependencies(package_pre_ad_notice_tests artwork)
endif()
