# Suspend, resume and the back key; running it registers the listeners.
add_script(module_Lifecycle_and_Back modules/Lifecycle_and_Back ${CMAKE_CURRENT_LIST_DIR}/Lifecycle_and_Back.cpp)
