add_script(module_jsonManager modules/jsonManager jsonManager.cpp jsonManager_more.cpp)
