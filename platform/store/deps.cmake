# The box store needs the SQLite driver; secrets go to the platform credential store.
target_link_libraries(halvio_platform_store PUBLIC Qt6::Sql Qt6Keychain::Qt6Keychain QCoro6::Core)
# The encrypted secrets file where no keychain answers.
target_link_libraries(halvio_platform_store PRIVATE PkgConfig::SODIUM)
