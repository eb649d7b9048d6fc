# The older social sign-in, which nothing loads.
add_script(module_facebook_Module modules/facebook_Module ${CMAKE_CURRENT_LIST_DIR}/facebook_Module.cpp)
