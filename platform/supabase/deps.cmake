target_link_libraries(halvio_platform_supabase PUBLIC
    Qt6::Network QCoro6::Core QCoro6::Network halvio_platform_store halvio_platform_async)
# The realtime socket goes through the WebSocket module (platform/websocket_system), loaded when
# the realtime client first connects: the program does not link the WebSockets library.
target_link_libraries(halvio_platform_supabase PUBLIC halvio_platform_modules)
halvio_run_time_module(halvio_platform_supabase halvio_websocket_system HALVIO_WEBSOCKET_SYSTEM)
# Sent as X-Client-Info: halvio/<version>.
target_compile_definitions(halvio_platform_supabase PRIVATE HALVIO_CLIENT_VERSION="${PROJECT_VERSION}")
