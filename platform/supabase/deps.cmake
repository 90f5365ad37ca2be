target_link_libraries(halvio_platform_supabase PUBLIC
    Qt6::Network Qt6::WebSockets QCoro6::Core QCoro6::Network QCoro6::WebSockets halvio_platform_store)
