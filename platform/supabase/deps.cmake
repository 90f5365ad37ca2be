target_link_libraries(halvio_platform_supabase PUBLIC
    Qt6::Network Qt6::WebSockets QCoro6::Core QCoro6::Network QCoro6::WebSockets halvio_platform_store halvio_platform_async)
# Sent as X-Client-Info: halvio/<version>.
target_compile_definitions(halvio_platform_supabase PRIVATE HALVIO_CLIENT_VERSION="${PROJECT_VERSION}")
