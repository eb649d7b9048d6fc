# The HTTP client's libcurl backend.
pkg_check_modules(LIBCURL REQUIRED IMPORTED_TARGET libcurl)
target_link_libraries(engine PRIVATE PkgConfig::LIBCURL)
