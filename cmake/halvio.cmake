# Shared build helpers: warnings, precompiled headers, unity batches and the test registration.

set(HALVIO_ARTIFACTS_DIR ${CMAKE_BINARY_DIR}/artifacts)
# Each ctest run's backend lives in run-<ctest pid>/ below this folder (tests/backend/fixture).
set(HALVIO_TEST_BACKEND_DIR ${CMAKE_BINARY_DIR}/test-backend)
set(HALVIO_WITH_RUN_BACKEND ${PROJECT_SOURCE_DIR}/tests/backend/fixture/with_run_backend.sh)
file(MAKE_DIRECTORY ${HALVIO_ARTIFACTS_DIR})

# Unity batches cut the parsing of the same Qt headers over and over; the size trades the cost of
# a clean build against how much one edited file recompiles.
option(HALVIO_UNITY "Compile each target in unity batches" ON)
set(HALVIO_UNITY_BATCH_SIZE 8 CACHE STRING "Sources per unity batch")

function(halvio_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra)
    if(HALVIO_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
    if(HALVIO_ASAN)
        # The sanitizer's instrumentation makes g++ report uninitialised reads that are not there.
        target_compile_options(${target} PRIVATE -fsanitize=address -fno-omit-frame-pointer
            -Wno-maybe-uninitialized)
        target_link_options(${target} PRIVATE -fsanitize=address)
    endif()
    target_compile_definitions(${target} PRIVATE
        QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII QT_NO_URL_CAST_FROM_STRING
        QT_NO_CAST_FROM_BYTEARRAY QT_USE_QSTRINGBUILDER QT_NO_KEYWORDS)
endfunction()

# Tests of the sanitizer build: a report fails the test, leaks inside system and Qt libraries
# (listed in cmake/lsan_suppressions.txt) are left out, and limits grow with the slowdown.
set(HALVIO_SANITIZER_TEST_ENV
    "ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:strict_init_order=1:detect_stack_use_after_return=0"
    "LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_LIST_DIR}/lsan_suppressions.txt:print_suppressions=0")
set(HALVIO_SANITIZER_TIMEOUT_FACTOR 3)

# halvio_test_sanitizer(test): the sanitizer build's settings on a test that has its TIMEOUT.
function(halvio_test_sanitizer name)
    if(NOT HALVIO_ASAN)
        return()
    endif()
    get_test_property(${name} TIMEOUT _timeout)
    if(_timeout)
        math(EXPR _timeout "${_timeout} * ${HALVIO_SANITIZER_TIMEOUT_FACTOR}")
        set_tests_properties(${name} PROPERTIES TIMEOUT ${_timeout})
    endif()
    set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT ${HALVIO_SANITIZER_TEST_ENV})
endfunction()

# halvio_unity(target [OFF]): unity batches for the target unless HALVIO_UNITY is off or the
# target opts out (a target whose sources still clash when compiled together).
# The batches are written here rather than by CMake's UNITY_BUILD, which includes each source by
# its absolute path: a clone in another folder would then hash every batch differently, and
# ccache could serve it only after running the preprocessor over it. These include each source
# by its path from the clone's root, so every clone writes the same batches. A source with
# settings of its own, or outside the clone, compiles on its own, as with UNITY_BUILD.
function(halvio_unity target)
    set_target_properties(${target} PROPERTIES UNITY_BUILD OFF)
    if(NOT HALVIO_UNITY OR "${ARGN}" STREQUAL "OFF")
        return()
    endif()
    # g++ reports anonymous-namespace types inside external types only for included files,
    # which every source of a batch is; each source still compiles once, so no ODR risk.
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    get_target_property(_sources ${target} SOURCES)
    get_target_property(_source_dir ${target} SOURCE_DIR)
    set(_batched "")
    set(_content "")
    set(_count 0)
    set(_index 0)
    set(_batches "")
    list(LENGTH _sources _left)
    foreach(_source IN LISTS _sources)
        math(EXPR _left "${_left} - 1")
        set(_take OFF)
        if(NOT _source MATCHES "\\$<" AND _source MATCHES "\\.(cpp|cxx|cc)$")
            cmake_path(ABSOLUTE_PATH _source BASE_DIRECTORY ${_source_dir} NORMALIZE
                OUTPUT_VARIABLE _path)
            file(RELATIVE_PATH _relative ${PROJECT_SOURCE_DIR} ${_path})
            set(_take ON)
            foreach(_property COMPILE_OPTIONS COMPILE_DEFINITIONS COMPILE_FLAGS
                    INCLUDE_DIRECTORIES SKIP_UNITY_BUILD_INCLUSION GENERATED)
                get_source_file_property(_value ${_source} ${_property})
                if(_value)
                    set(_take OFF)
                endif()
            endforeach()
            if(_relative MATCHES "^\\.\\./")
                set(_take OFF)
            endif()
        endif()
        if(_take)
            list(APPEND _batched ${_source})
            string(APPEND _content "#include \"${_relative}\"\n")
            math(EXPR _count "${_count} + 1")
        endif()
        if(_count GREATER 0 AND (_count EQUAL HALVIO_UNITY_BATCH_SIZE OR _left EQUAL 0))
            set(_batch ${CMAKE_CURRENT_BINARY_DIR}/${target}_unity/unity_${_index}.cxx)
            file(CONFIGURE OUTPUT ${_batch} CONTENT "/* generated: a unity batch of ${target} */\n${_content}" @ONLY)
            list(APPEND _batches ${_batch})
            set(_content "")
            set(_count 0)
            math(EXPR _index "${_index} + 1")
        endif()
    endforeach()
    if(_batches)
        set_source_files_properties(${_batched} PROPERTIES HEADER_FILE_ONLY ON)
        target_sources(${target} PRIVATE ${_batches})
    endif()
endfunction()

# Two shared precompiled headers, each compiled once and reused: the headers most sources really
# include, not whole Qt modules (a header of whole modules costs every source more to load than
# it saves). The core one serves targets without widgets (the backend and its tests).
set(HALVIO_PCH_CORE_HEADERS
    <optional> <functional> <memory>
    <QtCore/QByteArray> <QtCore/QString> <QtCore/QStringList> <QtCore/QList> <QtCore/QHash>
    <QtCore/QSet> <QtCore/QVariant> <QtCore/QObject> <QtCore/QPointer> <QtCore/QTimer>
    <QtCore/QDateTime> <QtCore/QUrl> <QtCore/QUuid> <QtCore/QLoggingCategory>
    <QtCore/QJsonValue> <QtCore/QJsonObject> <QtCore/QJsonArray> <QtCore/QJsonDocument>
    <QtCore/QFile> <QtCore/QDir> <QtCore/QRegularExpression>
    <QtNetwork/QNetworkReply> <QtNetwork/QNetworkAccessManager>
    <QCoro/QCoroTask>)
set(HALVIO_PCH_GUI_HEADERS
    ${HALVIO_PCH_CORE_HEADERS}
    <QtGui/QColor> <QtGui/QPainter>
    <QtWidgets/QApplication> <QtWidgets/QWidget> <QtWidgets/QLabel> <QtWidgets/QPushButton>
    <QtWidgets/QBoxLayout>)
set(HALVIO_PCH_CORE_LIBS Qt6::Core Qt6::Network QCoro6::Core)
set(HALVIO_PCH_GUI_LIBS Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Network QCoro6::Core)

foreach(_kind core gui)
    string(TOUPPER ${_kind} _KIND)
    add_library(halvio_pch_${_kind} STATIC ${CMAKE_CURRENT_LIST_DIR}/pch_base.cpp)
    target_link_libraries(halvio_pch_${_kind} PUBLIC ${HALVIO_PCH_${_KIND}_LIBS})
    target_precompile_headers(halvio_pch_${_kind} PRIVATE ${HALVIO_PCH_${_KIND}_HEADERS})
    halvio_warnings(halvio_pch_${_kind})
endforeach()

# halvio_pch(target [CORE]): reuse one of the shared precompiled headers. Reusing a PCH needs
# the include paths it was built with, so the consumer links what it was built from.
function(halvio_pch target)
    set(_kind gui)
    if("${ARGN}" STREQUAL "CORE")
        set(_kind core)
    endif()
    string(TOUPPER ${_kind} _KIND)
    target_link_libraries(${target} PRIVATE ${HALVIO_PCH_${_KIND}_LIBS})
    target_precompile_headers(${target} REUSE_FROM halvio_pch_${_kind})
endfunction()

# The precompiled header and unity batches of a target of the helpers below.
function(_halvio_compile_setup target pch_core no_unity)
    if(pch_core)
        halvio_pch(${target} CORE)
    else()
        halvio_pch(${target})
    endif()
    if(no_unity)
        halvio_unity(${target} OFF)
    else()
        halvio_unity(${target})
    endif()
endfunction()

# halvio_add_module(name SOURCES ... LIBS ...)
# A library the program loads at run time (see halvio_run_time_module), put in the build's
# modules folder and installed beside the program's libraries. It links only what LIBS names and
# nothing of the program, whose symbols a module cannot reach; an undefined symbol fails its
# link.
function(halvio_add_module name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_library(${name} MODULE ${ARG_SOURCES})
    set_target_properties(${name} PROPERTIES PREFIX "" AUTOMOC OFF
        LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/modules)
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS})
    target_link_options(${name} PRIVATE -Wl,-z,defs)
    halvio_warnings(${name})
    include(GNUInstallDirs)
    install(TARGETS ${name} LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/halvio)
endfunction()

# halvio_run_time_module(target module PREFIX)
# `target` loads the MODULE library `module` at run time (RunTimeModule): it gets where the
# installation puts the module beside the program, relative to the program's folder, as
# <PREFIX>_INSTALLED_PATH, and where this build put it as <PREFIX>_BUILD_PATH. The target links
# halvio_platform_modules itself.
function(halvio_run_time_module target module prefix)
    include(GNUInstallDirs)
    file(RELATIVE_PATH _installed ${CMAKE_INSTALL_FULL_BINDIR}
        ${CMAKE_INSTALL_FULL_LIBDIR}/halvio/${module}.so)
    target_compile_definitions(${target} PRIVATE
        ${prefix}_INSTALLED_PATH="${_installed}"
        ${prefix}_BUILD_PATH="$<TARGET_FILE:${module}>")
    add_dependencies(${target} ${module})
endfunction()

# halvio_add_library(name SOURCES ... LIBS ... [PCH_CORE] [NO_UNITY])
function(halvio_add_library name)
    cmake_parse_arguments(ARG "PCH_CORE;NO_UNITY" "" "SOURCES;LIBS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    target_link_libraries(${name} PUBLIC ${ARG_LIBS})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    halvio_warnings(${name})
    _halvio_compile_setup(${name} "${ARG_PCH_CORE}" "${ARG_NO_UNITY}")
endfunction()

# halvio_add_test(name SOURCES ... LIBS ... [FIXTURES backend] [GUI] [ARGS ...] [TIMEOUT s]
#                 [PCH_CORE] [NO_UNITY])
# One executable per area; Qt Test on the offscreen platform.
function(halvio_add_test name)
    cmake_parse_arguments(ARG "GUI;PCH_CORE;NO_UNITY" "TIMEOUT" "SOURCES;LIBS;FIXTURES;ARGS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE halvio_test_support Qt6::Test ${ARG_LIBS})
    halvio_warnings(${name})
    _halvio_compile_setup(${name} "${ARG_PCH_CORE}" "${ARG_NO_UNITY}")
    if(ARG_FIXTURES)
        # The backend fixture writes its address and keys into a folder of this ctest run's own
        # under HALVIO_TEST_BACKEND_DIR; the launcher names it to the test.
        add_test(NAME ${name} COMMAND ${HALVIO_WITH_RUN_BACKEND} ${HALVIO_TEST_BACKEND_DIR}
            $<TARGET_FILE:${name}> ${ARG_ARGS})
    else()
        add_test(NAME ${name} COMMAND ${name} ${ARG_ARGS})
    endif()
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 300)
    endif()
    # A home folder per test executable and build folder: the files of the stores (under
    # ~/.qttest in Qt's test mode, or ~/.local otherwise) are never shared with another test
    # running at the same time, here or in another clone on the machine.
    set(_home ${CMAKE_BINARY_DIR}/test-home/${name})
    file(MAKE_DIRECTORY ${_home})
    set_tests_properties(${name} PROPERTIES
        TIMEOUT ${ARG_TIMEOUT}
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;HOME=${_home};HALVIO_ARTIFACTS_DIR=${HALVIO_ARTIFACTS_DIR};HALVIO_SOURCE_DIR=${PROJECT_SOURCE_DIR};QT_LOGGING_RULES=*.debug=false")
    if(ARG_FIXTURES)
        set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED "${ARG_FIXTURES}")
    endif()
    halvio_test_sanitizer(${name})
endfunction()
