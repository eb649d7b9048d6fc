add_script(module_jsonManager modules/jsonManager jsonManager.cpp)
