# Network images decode off the UI thread; sheets and pages hand results to coroutines.
target_link_libraries(halvio_platform_ui PUBLIC Qt6::Widgets Qt6::Network Qt6::Concurrent QCoro6::Core halvio_platform_async)
# Lottie animations play through rlottie; still pictures are SVG.
target_link_libraries(halvio_platform_ui PUBLIC rlottie Qt6::Svg)
