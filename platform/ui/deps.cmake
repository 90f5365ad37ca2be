# Network images decode off the UI thread; sheets and pages hand results to coroutines.
target_link_libraries(halvio_platform_ui PUBLIC Qt6::Widgets Qt6::Network Qt6::Concurrent QCoro6::Core halvio_platform_async)
# Lottie animations play through the animation module (platform/lottie_system), SVG pictures
# are drawn by the SVG module (platform/svg_system).
halvio_run_time_module(halvio_platform_ui halvio_lottie_system HALVIO_LOTTIE_SYSTEM)
halvio_run_time_module(halvio_platform_ui halvio_svg_system HALVIO_SVG_SYSTEM)
# The font match cache answers fontconfig's matching for Qt.
find_package(PkgConfig REQUIRED)
pkg_check_modules(HALVIO_FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
target_link_libraries(halvio_platform_ui PUBLIC PkgConfig::HALVIO_FONTCONFIG ${CMAKE_DL_LIBS})
