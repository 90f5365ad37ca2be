# Link details are read from the page's head by the HTML module (platform/html_system).
halvio_run_time_module(halvio_platform_device halvio_html_system HALVIO_HTML_SYSTEM)
target_link_libraries(halvio_platform_device PRIVATE halvio_platform_async)
# Outside links open through the desktop's handlers (QDesktopServices).
find_package(Qt6 REQUIRED COMPONENTS Gui)
target_link_libraries(halvio_platform_device PUBLIC Qt6::Gui)
