# The user session and social sign-in (`USER`).
add_script(module_USER_Handler modules/USER_Handler ${CMAKE_CURRENT_LIST_DIR}/USER_Handler.cpp)
