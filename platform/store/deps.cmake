# The box store needs the SQLite driver; secrets go to the platform credential store.
target_link_libraries(halvio_platform_store PUBLIC Qt6::Sql Qt6Keychain::Qt6Keychain QCoro6::Core)
# The encrypted secrets file where no keychain answers. Linked in from the archive where there is
# one: a shared library is one more for the loader to map and bind at every start.
find_library(HALVIO_SODIUM_ARCHIVE NAMES libsodium.a HINTS ${SODIUM_LIBRARY_DIRS})
if(HALVIO_SODIUM_ARCHIVE)
    target_link_libraries(halvio_platform_store PRIVATE ${HALVIO_SODIUM_ARCHIVE})
    target_include_directories(halvio_platform_store PRIVATE ${SODIUM_INCLUDE_DIRS})
else()
    target_link_libraries(halvio_platform_store PRIVATE PkgConfig::SODIUM)
endif()
