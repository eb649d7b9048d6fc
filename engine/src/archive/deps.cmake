# Package archives are read and written with libzip (Debian libzip-dev).
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
target_link_libraries(engine PRIVATE PkgConfig::LIBZIP)
