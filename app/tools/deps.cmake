# Expressions are evaluated by muparser (Debian's libmuparser-dev), found through its CMake package.
find_package(muparser REQUIRED)
target_link_libraries(halvio_app_tools PUBLIC muparser::muparser)
