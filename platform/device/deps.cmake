# Link details are read from the page's meta tags with gumbo, Debian's HTML parser.
find_package(PkgConfig REQUIRED)
pkg_check_modules(GUMBO REQUIRED IMPORTED_TARGET gumbo)
target_link_libraries(halvio_platform_device PRIVATE PkgConfig::GUMBO)
target_link_libraries(halvio_platform_device PRIVATE halvio_platform_async)
# Outside links open through the desktop's handlers (QDesktopServices).
find_package(Qt6 REQUIRED COMPONENTS Gui)
target_link_libraries(halvio_platform_device PUBLIC Qt6::Gui)
