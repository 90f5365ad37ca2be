target_link_libraries(halvio_platform_store PUBLIC QCoro6::Core)
target_link_libraries(halvio_platform_store PRIVATE halvio_platform_async halvio_platform_modules)
# The boxes' SQL runs in the box module (platform/box_system): the program does not link Qt SQL.
halvio_run_time_module(halvio_platform_store halvio_box_system HALVIO_BOX_SYSTEM)
# Secrets go to the platform credential store through the keychain module
# (platform/keychain_system), loaded with the first keychain job: the program itself does not link
# the keychain library.
halvio_run_time_module(halvio_platform_store halvio_keychain_system HALVIO_KEYCHAIN_SYSTEM)
# The encrypted secrets file where no keychain answers. Linked in from the archive where there is
# one: a shared library is one more for the loader to map and bind at every start.
find_library(HALVIO_SODIUM_ARCHIVE NAMES libsodium.a HINTS ${SODIUM_LIBRARY_DIRS})
if(HALVIO_SODIUM_ARCHIVE)
    target_link_libraries(halvio_platform_store PRIVATE ${HALVIO_SODIUM_ARCHIVE})
    target_include_directories(halvio_platform_store PRIVATE ${SODIUM_INCLUDE_DIRS})
else()
    target_link_libraries(halvio_platform_store PRIVATE PkgConfig::SODIUM)
endif()
