# The XML reader is backed by pugixml (Debian libpugixml-dev).
find_package(pugixml REQUIRED)
target_link_libraries(engine PRIVATE pugixml::pugixml)
