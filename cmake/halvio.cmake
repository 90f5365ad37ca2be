# Shared build helpers: warnings, precompiled Qt headers and the test registration.

set(HALVIO_ARTIFACTS_DIR ${CMAKE_BINARY_DIR}/artifacts)
set(HALVIO_TEST_BACKEND_DIR ${CMAKE_BINARY_DIR}/test-backend)
file(MAKE_DIRECTORY ${HALVIO_ARTIFACTS_DIR})

function(halvio_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra)
    if(HALVIO_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
    if(HALVIO_ASAN)
        target_compile_options(${target} PRIVATE -fsanitize=address -fno-omit-frame-pointer)
        target_link_options(${target} PRIVATE -fsanitize=address)
    endif()
    target_compile_definitions(${target} PRIVATE
        QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII QT_NO_URL_CAST_FROM_STRING
        QT_NO_CAST_FROM_BYTEARRAY QT_USE_QSTRINGBUILDER QT_NO_KEYWORDS)
endfunction()

# One shared precompiled header target; other targets reuse it so it compiles once.
set(HALVIO_PCH_HEADERS
    <QtCore/QtCore>
    <QtGui/QtGui>
    <QtWidgets/QtWidgets>
    <QtNetwork/QtNetwork>
    <QCoro/QCoroTask>)

function(halvio_pch target)
    # Reusing a PCH needs the same include paths, so the consumer links what it was built with.
    target_link_libraries(${target} PRIVATE Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Network QCoro6::Core)
    target_precompile_headers(${target} REUSE_FROM halvio_pch_base)
endfunction()

add_library(halvio_pch_base STATIC ${CMAKE_CURRENT_LIST_DIR}/pch_base.cpp)
target_link_libraries(halvio_pch_base PUBLIC Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Network QCoro6::Core)
target_precompile_headers(halvio_pch_base PRIVATE ${HALVIO_PCH_HEADERS})
halvio_warnings(halvio_pch_base)

# halvio_add_library(name SOURCES ... LIBS ...)
function(halvio_add_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    target_link_libraries(${name} PUBLIC ${ARG_LIBS})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    halvio_warnings(${name})
    halvio_pch(${name})
endfunction()

# halvio_add_test(name SOURCES ... LIBS ... [FIXTURES backend] [GUI] [ARGS ...] [TIMEOUT s])
# One executable per area; Qt Test on the offscreen platform.
function(halvio_add_test name)
    cmake_parse_arguments(ARG "GUI" "TIMEOUT" "SOURCES;LIBS;FIXTURES;ARGS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE halvio_test_support Qt6::Test ${ARG_LIBS})
    halvio_warnings(${name})
    halvio_pch(${name})
    add_test(NAME ${name} COMMAND ${name} ${ARG_ARGS})
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 300)
    endif()
    set_tests_properties(${name} PROPERTIES
        TIMEOUT ${ARG_TIMEOUT}
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;HALVIO_ARTIFACTS_DIR=${HALVIO_ARTIFACTS_DIR};HALVIO_SOURCE_DIR=${PROJECT_SOURCE_DIR};QT_LOGGING_RULES=*.debug=false")
    if(ARG_FIXTURES)
        set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED "${ARG_FIXTURES}")
        # The backend fixture writes its address and keys into this folder.
        set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT
            "HALVIO_TEST_BACKEND_DIR=${HALVIO_TEST_BACKEND_DIR}")
    endif()
endfunction()
