# The storage client reads the service's XML error replies with pugixml.
find_package(pugixml REQUIRED)
target_link_libraries(engine PRIVATE pugixml::pugixml)
