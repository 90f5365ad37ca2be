# Network images decode off the UI thread; sheets and pages hand results to coroutines.
target_link_libraries(halvio_platform_ui PUBLIC Qt6::Widgets Qt6::Network Qt6::Concurrent QCoro6::Core halvio_platform_async)
# Lottie animations play through rlottie; still pictures are SVG.
target_link_libraries(halvio_platform_ui PUBLIC rlottie Qt6::Svg)
# The font match cache answers fontconfig's matching for Qt.
find_package(PkgConfig REQUIRED)
pkg_check_modules(HALVIO_FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
target_link_libraries(halvio_platform_ui PUBLIC PkgConfig::HALVIO_FONTCONFIG ${CMAKE_DL_LIBS})
